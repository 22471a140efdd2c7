// The maintenance control files: parsing their lines, the days of the
// scheduled lists, and runs of DAILY, WEEKLY and MONTHLY on a generated
// board.
#include "korva/external/control_files.h"

#include <gtest/gtest.h>

#include "external/archiving_board.h"
#include "support/board_run.h"
#include "support/file_bytes.h"

namespace korva::external {
namespace {

using test::BoardRun;

// One input line and what it must parse to; nullopt stands for a line that is skipped.
struct LineCase {
  std::string line;
  std::optional<ControlLine> parsed;
};

// A semicolon anywhere drops the whole line, even after a command. The directory loses its
// trailing backslash except at a root such as C:\, and blanks inside the command are kept. A line
// without a blank serves as both directory and command, and an empty line is a pair of empty
// strings, not a skipped line.
TEST(ControlLines, AreSplitIntoDirectoryAndCommandAndCommentsAreSkippedWhole) {
  const std::vector<LineCase> cases = {
      {"C:\\RA RAPACK ; nightly pack", std::nullopt},
      {";comment", std::nullopt},
      {"D:\\FILES\\ FDUTIL CLEANUP", ControlLine{"D:\\FILES", "FDUTIL CLEANUP"}},
      {"   C:\\   chkdsk  /f", ControlLine{"C:\\", "chkdsk  /f"}},
      {"C:\\BIN\\RUN.BAT", ControlLine{"C:\\BIN\\RUN.BAT", "C:\\BIN\\RUN.BAT"}},
      {"", ControlLine{"", ""}},
  };
  for (const auto& c : cases) {
    const auto got = parseControlLine(c.line);
    ASSERT_EQ(got.has_value(), c.parsed.has_value()) << c.line;
    // Both sides are empty here, so there is nothing to dereference.
    if (!got) continue;
    EXPECT_EQ(got->directory, c.parsed->directory) << c.line;
    EXPECT_EQ(got->command, c.parsed->command) << c.line;
  }
}

// The dot in the directory RA.V2 must not be taken for the start of the extension, and the
// thirteen letters of verylongname.ctl's stem-like names are cut after the eighth.
TEST(ControlLines, TheTagIsTheFileNameInCapitalsCutToEight) {
  EXPECT_EQ(controlFileTag("C:\\RA\\KORVA\\daily.ctl"), "DAILY");
  EXPECT_EQ(controlFileTag("C:\\RA.V2\\monthly.ctl"), "MONTHLY");
  EXPECT_EQ(controlFileTag("C:\\X\\verylongname.ctl"), "VERYLONG");
}

TEST(MaintenanceDays, WeeklyOnSundaysMonthlyOnTheFirst) {
  EXPECT_FALSE(maintenanceDaysOf(DateTime{1997, 6, 2}).weekly);  // a Monday the 2nd
  EXPECT_FALSE(maintenanceDaysOf(DateTime{1997, 6, 2}).monthly);
  EXPECT_TRUE(maintenanceDaysOf(DateTime{1997, 6, 1}).weekly);  // a Sunday the 1st
  EXPECT_TRUE(maintenanceDaysOf(DateTime{1997, 6, 1}).monthly);
  // A Sunday that is not the first of its month still counts as weekly.
  EXPECT_TRUE(maintenanceDaysOf(DateTime{1997, 1, 5}).weekly);
  EXPECT_FALSE(maintenanceDaysOf(DateTime{2026, 12, 19}).weekly);  // a Saturday
  EXPECT_TRUE(maintenanceDaysOf(DateTime{2026, 12, 20}).weekly);
  EXPECT_TRUE(maintenanceDaysOf(DateTime{1969, 12, 28}).weekly);  // before the count's day 0
}

// A board on which all three lists exist and all three flags are on. Each test then sets the clock
// and takes away a flag or a file, so a list that doesn't run is missing for that one reason.
struct ControlBoard {
  ControlBoard() {
    for (const char* name : {"daily.ctl", "weekly.ctl", "monthly.ctl"})
      test::writeFileText(run.hostPath(run.board.generated().systemPath + name), "C:\\RA echo hello\r\n");
    run.editConfiguration([](auto&, auto& r) {
      r.runDaily = 1;
      r.runWeekly = 1;
      r.runMonthly = 1;
    });
  }
  // The tags come in the order of the log, one for each completion line, so comparing the whole
  // vector checks the order and also that no list ran twice.
  std::vector<std::string> completed() {
    std::vector<std::string> tags;
    for (const auto& line : run.korvaLogLines())
      for (const char* tag : {"(DAILY)", "(WEEKLY)", "(MONTHLY)"})
        if (line.find(std::string(tag) + " Maintenance complete") != std::string::npos) tags.push_back(tag);
    return tags;
  }
  BoardRun run;
};

TEST(ScheduledMaintenance, OnAMondayTheSecondOnlyTheDailyListRuns) {
  ControlBoard b;
  // The last number is the weekday counted from Sunday as 0, so it has to agree with the date: 1
  // for this Monday.
  b.run.clock().set(DateTime{1997, 6, 2, 3, 0, 0, 0, 1});
  ASSERT_EQ(b.run.run(), 0);
  EXPECT_EQ(b.completed(), (std::vector<std::string>{"(DAILY)"}));
}

TEST(ScheduledMaintenance, OnASundayTheFirstAllThreeRunDailyFirst) {
  ControlBoard b;
  b.run.clock().set(DateTime{1997, 6, 1, 3, 0, 0, 0, 0});
  ASSERT_EQ(b.run.run(), 0);
  EXPECT_EQ(b.completed(), (std::vector<std::string>{"(DAILY)", "(WEEKLY)", "(MONTHLY)"}));
  EXPECT_TRUE(test::anyLineHas(b.run.console().lines(), "Performing Weekly Maintenance"));
}

// Sunday the 1st makes all three lists due, so only the flag and the missing file can hold back
// the weekly and monthly ones. In a scheduled run a missing file is passed over in silence, unlike
// a run by keyword.
TEST(ScheduledMaintenance, ListsWhoseFlagIsOffOrWhoseFileIsMissingAreSkippedWithoutALine) {
  ControlBoard b;
  b.run.clock().set(DateTime{1997, 6, 1, 3, 0, 0, 0, 0});
  b.run.editConfiguration([](auto&, auto& r) { r.runWeekly = 0; });
  std::filesystem::remove(b.run.hostPath(b.run.board.generated().systemPath + "monthly.ctl"));
  ASSERT_EQ(b.run.run(), 0);
  EXPECT_EQ(b.completed(), (std::vector<std::string>{"(DAILY)"}));
  EXPECT_FALSE(test::anyLineHas(b.run.korvaLogLines(), "File Not Found"));
}

// Tuesday the 3rd is neither a weekly nor a monthly day, and the monthly flag is off as well, yet
// both lists run. They follow the order of the keywords, not the daily, weekly, monthly order of a
// scheduled run.
TEST(MaintenanceKeywords, RunTheirFileWithoutTestOfDayOrFlag) {
  ControlBoard b;
  b.run.editConfiguration([](auto&, auto& r) { r.runMonthly = 0; });
  b.run.clock().set(DateTime{1997, 6, 3, 3, 0, 0, 0, 2});
  ASSERT_EQ(b.run.run({"MONTHLY", "WEEKLY"}), 0);
  EXPECT_EQ(b.completed(), (std::vector<std::string>{"(MONTHLY)", "(WEEKLY)"}));
  EXPECT_TRUE(test::anyLineHas(b.run.console().lines(), " Performing monthly maintenance..."));
}

// A list asked for by name is reported when its file is missing, but the run still returns 0.
TEST(MaintenanceKeywords, AMissingFileIsTheOneFileNotFoundLine) {
  ControlBoard b;
  std::filesystem::remove(b.run.hostPath(b.run.board.generated().systemPath + "daily.ctl"));
  ASSERT_EQ(b.run.run({"DAILY"}), 0);
  const auto log = b.run.korvaLogLines();
  EXPECT_TRUE(test::anyLineHas(log, "! (DAILY) File Not Found - C:\\RA\\KORVA\\daily.ctl - Error code 2"));
  EXPECT_FALSE(test::anyLineHas(log, "Maintenance complete"));
}

TEST(MaintenanceKeywords, ADirectoryThatCannotBeEnteredSkipsItsLineOnly) {
  ControlBoard b;
  test::writeFileText(b.run.hostPath(b.run.board.generated().systemPath + "weekly.ctl"),
                      "C:\\NOWHERE\\ echo one\r\nC:\\RA echo two\r\n");
  ASSERT_EQ(b.run.run({"WEEKLY"}), 0);
  const auto log = b.run.korvaLogLines();
  // The directory is reported as parsed, without the trailing backslash that the line has.
  EXPECT_TRUE(test::anyLineHas(log, "! (WEEKLY) Could not change to directory C:\\NOWHERE"));
  EXPECT_FALSE(test::anyLineHas(log, "\"echo one\" executed"));
  EXPECT_TRUE(test::anyLineHas(log, "(WEEKLY) \"echo two\" executed"));
  // The list goes on after the failed line and still counts as complete.
  EXPECT_TRUE(test::anyLineHas(log, "(WEEKLY) Maintenance complete"));
}

}  // namespace
}  // namespace korva::external

namespace korva::external {
namespace {

using testing::ArchivingBoard;
namespace fs = std::filesystem;

// The lines cover a redirection, a directory with an apostrophe that would break careless shell
// quoting, a command that fails, and a line made a comment by its semicolon. They run as real
// processes, so the files they leave show where each one ran.
TEST(ControlFileCommands, RunThroughTheCommandProcessorInTheDirectoryOfTheirLine) {
  ArchivingBoard b;
  fs::create_directories(b.host("C:\\RA\\IT'S"));
  test::writeFileText(b.host("C:\\RA\\KORVA\\daily.ctl"),
                      "C:\\RA\\KORVA\\ echo daily maintenance ran > DAILY.OUT\r\n"
                      "C:\\RA\\IT'S\\ pwd > PWD.OUT\r\n"
                      "C:\\RA exit 3\r\n"
                      "C:\\RA\\KORVA ; echo never > NEVER.OUT\r\n");
  ASSERT_EQ(b.korva({"DAILY"}), 0);
  EXPECT_EQ(test::readFileText(b.host("C:\\RA\\KORVA\\DAILY.OUT")), "daily maintenance ran\n");
  // The expected path has its symbolic links resolved, since the temporary directory may be
  // reached through one.
  EXPECT_EQ(test::readFileText(b.host("C:\\RA\\IT'S\\PWD.OUT")),
            fs::canonical(b.host("C:\\RA\\IT'S")).string() + "\n");
  EXPECT_FALSE(fs::exists(b.host("C:\\RA\\KORVA\\NEVER.OUT")));
  const auto log = b.log();
  EXPECT_TRUE(test::anyLineHas(log, "(DAILY) \"echo daily maintenance ran > DAILY.OUT\" executed"));
  EXPECT_TRUE(test::anyLineHas(log, "! (DAILY) EXIT returned errorlevel 3 on \"exit 3\""));
  // A command that returns an errorlevel gets its error line and is still logged as executed; the
  // run above returns 0 in spite of it.
  EXPECT_TRUE(test::anyLineHas(log, "(DAILY) \"exit 3\" executed"));
  EXPECT_TRUE(test::anyLineHas(log, "(DAILY) Maintenance complete"));
  // The directories entered for the lines must not remain the current one after the run.
  EXPECT_EQ(b.run.files().currentDirectory(), "C:\\");
}

// A line whose program is the virus scanner is a scan: its errorlevel is
// the scanner's verdict on the line.  Any other line's errorlevel is a
// failure of the command.
TEST(ControlFileCommands, ALineThatRunsTheScannerIsJudgedAsAScan) {
  ArchivingBoard b;
  // The scanner is set with a path and in capitals while the lines say plain sh, so the match must
  // disregard both.
  b.run.editConfiguration([](auto&, auto& r) { r.virusScanner.assign("/usr/bin/SH"); });
  test::writeFileText(b.host("C:\\RA\\KORVA\\daily.ctl"),
                      "C:\\RA sh -c 'exit 0'\r\n"
                      "C:\\RA sh -c 'exit 3'\r\n"
                      "C:\\RA exit 3\r\n");
  // The 1 comes from the virus verdict: in the test before, exit 3 alone left the result at 0.
  ASSERT_EQ(b.korva({"DAILY"}), 1);
  const auto log = b.log();
  EXPECT_TRUE(test::anyLineHas(log, "(DAILY) \"sh -c 'exit 0'\" does not contain a virus"));
  EXPECT_TRUE(test::anyLineHas(log, "!!! (DAILY) \"sh -c 'exit 3'\" CONTAINS A VIRUS"));
  EXPECT_FALSE(test::anyLineHas(log, "SH returned errorlevel"));
  EXPECT_TRUE(test::anyLineHas(log, "! (DAILY) EXIT returned errorlevel 3 on \"exit 3\""));
  EXPECT_FALSE(test::anyLineHas(log, "could not be scanned"));
}

// No control files are written here; the lists are those that maintenanceSpec has the board
// generate.
TEST(ControlFileCommands, TheGeneratedBoardsListsRunInConfiguredModeOnASundayTheFirst) {
  ArchivingBoard b;
  b.run.editConfiguration([](auto&, auto& r) {
    r.runDaily = 1;
    r.runWeekly = 1;
    r.runMonthly = 1;
  });
  b.run.clock().set(DateTime{1997, 6, 1, 3, 0, 0, 0, 0});
  // Without keywords only the configuration path is passed on, so the flags and the date decide
  // what runs.
  ASSERT_EQ(b.korva({}), 0);
  for (const char* out : {"DAILY.OUT", "WEEKLY.OUT", "MONTHLY.OUT"})
    EXPECT_TRUE(fs::exists(b.host(std::string("C:\\RA\\KORVA\\") + out))) << out;
}

}  // namespace
}  // namespace korva::external
