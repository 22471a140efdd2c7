// XDAYS, XDAYSDL, DLCOUNT, FREQCOUNT and KILLOLD in whole korva runs, and the
// start-up recovery of an interrupted rebuild.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "area_fixture.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/file_header_record.h"
#include "korva/run/korva_dat.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/file_system_wrapper.h"
#include "platform/host_file_system.h"
#include "support/board_run.h"

namespace korva::filedb {
namespace {

using radata::FileHeaderRecord;
using ::testing::ElementsAre;
using testing::Entry;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Passed both to writeAreaDatabase and to AreaHold::take, so the hold that a test takes as another
// copy lies on the same area that the run under test works on.
constexpr const char* kFileBase = "C:\\RA\\FDB\\";

// Every area of the plan starts with six files. A test that needs known records writes them over
// an area's database with writeAreaDatabase before the first run.
fixture::BoardPlan spec(unsigned areas) {
  auto s = test::Board::smallPlan();
  s.areas = areas;
  s.filesPerArea = 6;
  return s;
}

using testing::daysAgo;

// The header file is read from the host at each call, so a value kept from before a run goes
// stale. Positions follow the order of the entries given to writeAreaDatabase: h[0] is the first
// entry.
std::vector<FileHeaderRecord> headers(const test::Board& b, unsigned n) {
  return test::readRecords<FileHeaderRecord>(b.fdbFile("HDR", n));
}

// Only the one bit is tested, so other attributes of a record do not disturb the answer.
bool offline(const FileHeaderRecord& r) { return (r.attributes & FileHeaderRecord::kOffline) != 0; }

// Takes a DOS path and writes to the host file behind it. A database entry alone puts nothing on
// the disk, so each file that a task is to delete or move needs this call too.
void putFile(const test::Board& b, const std::string& dos, const std::string& content) {
  test::writeFileText(b.host(dos), content);
}

// The limit is exclusive: with killDays = 30 a file of 31 days goes and one of exactly 30 days
// stays. A date three days ahead counts as young and must not wrap round to a great age.
TEST(AgedFiles, XdaysKillsExactlyTheOldFiles) {
  test::Board board(spec(1));
  test::BoardRun run(board, board.plan().today);
  run.editConfiguration([](ConfigurationHeader&, ConfigurationRecord& r) {
    r.killDays = 30;
    r.moveInsteadOfKill = kNo;
  });
  // The fourth value of an entry is its download count and the fifth its date. OLD.ZIP has 5
  // downloads and is killed all the same, since XDAYS looks at the age alone.
  testing::writeAreaDatabase(board.hostRoot(), kFileBase, 1,
                             {{"", "header", 0, 0, 0},
                              {"OLD.ZIP", "31 days", 0, 5, daysAgo(31)},
                              {"EDGE.ZIP", "30 days", 0, 0, daysAgo(30)},
                              {"FUTURE.ZIP", "ahead", 0, 0, daysAgo(-3)},
                              {"*.ZIP", "a pattern", 0, 0, daysAgo(90)}});
  // KEEP.ZIP lies on the disk without a record. It would go, along with EDGE.ZIP and FUTURE.ZIP,
  // if the record named "*.ZIP" were used as a pattern for deleting.
  for (const char* f : {"OLD.ZIP", "EDGE.ZIP", "FUTURE.ZIP", "KEEP.ZIP"})
    putFile(board, std::string("C:\\FILES\\AREA1\\") + f, f);
  ASSERT_EQ(run.run({"XDAYS"}), 0);
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\FILES\\AREA1\\OLD.ZIP")));
  for (const char* f : {"EDGE.ZIP", "FUTURE.ZIP", "KEEP.ZIP"})
    EXPECT_TRUE(std::filesystem::exists(board.host(std::string("C:\\FILES\\AREA1\\") + f))) << f;
  const auto h = headers(board, 1);
  // Killing marks records in place, so all five are still there and keep their positions.
  ASSERT_THAT(h, SizeIs(5));
  EXPECT_TRUE(offline(h[0]));  // a header line (date 0) is older than any limit
  EXPECT_TRUE(offline(h[1]));
  EXPECT_FALSE(offline(h[2]));
  EXPECT_FALSE(offline(h[3]));
  EXPECT_TRUE(offline(h[4]));  // marked, but no file deleted by its "name"
  // Counted: the one file deleted, not the header line nor the pattern.
  EXPECT_THAT(run.logLinesWith("(XDAYS)"), ElementsAre(HasSubstr("(XDAYS) 1 file(s) killed")));
  EXPECT_THAT(run.console().lines(), ::testing::Contains(HasSubstr("Killing Files 30 Days Old")));
  // A second run marks again and deletes nothing more: it counts nothing.
  ASSERT_EQ(run.run({"XDAYS"}), 0);
  // The log keeps the lines of both runs, oldest first, so the second run's 0 comes after the
  // first run's 1.
  EXPECT_THAT(run.logLinesWith("(XDAYS)"),
              ElementsAre(HasSubstr("1 file(s) killed"), HasSubstr("0 file(s) killed")));
  EXPECT_TRUE(offline(headers(board, 1)[1]));
}

// An upload keeps the date its file had elsewhere: its age runs from the
// later of that date and its upload date, so a file dated 1995 that came
// yesterday stays, in storage mode as in kill mode.
TEST(AgedFiles, AnOldFileUploadedYesterdayIsNotAged) {
  // With a limit of 30 days, FRESH.ZIP is 400 days old by its file date but 1 day by its upload,
  // and stays. NEWER.ZIP is 2 days old by its file date and 60 by its upload, and stays too.
  // STALE.ZIP is past the limit by both, the later one being 60 days back, and is the one file
  // taken.
  for (const bool move : {false, true}) {
    SCOPED_TRACE(move ? "move" : "kill");
    test::Board board(spec(1));
    test::BoardRun run(board, board.plan().today);
    // Both limits are set to 30, so XDAYS and XDAYSDL judge the three files by the same number and
    // a difference between them could not come from the configuration.
    run.editConfiguration([move](ConfigurationHeader&, ConfigurationRecord& r) {
      r.killDays = 30;
      r.killDaysNoDownload = 30;
      r.moveInsteadOfKill = move ? kYes : kNo;
    });
    // The seventh value of an entry is the upload date. Entries that leave it out, as in the other
    // tests, are judged with the fixture's default for it.
    testing::writeAreaDatabase(board.hostRoot(), kFileBase, 1,
                               {{"FRESH.ZIP", "old file, new upload", 0, 0, daysAgo(400), {}, daysAgo(1)},
                                {"STALE.ZIP", "old file, old upload", 0, 0, daysAgo(400), {}, daysAgo(60)},
                                {"NEWER.ZIP", "new file, old upload", 0, 0, daysAgo(2), {}, daysAgo(60)}});
    for (const char* f : {"FRESH.ZIP", "STALE.ZIP", "NEWER.ZIP"})
      putFile(board, std::string("C:\\FILES\\AREA1\\") + f, f);
    // The order matters for the counts below: XDAYS comes first and takes STALE.ZIP, so XDAYSDL
    // finds no file left to take and logs 0.
    ASSERT_EQ(run.run({"XDAYS", "XDAYSDL"}), 0);
    EXPECT_TRUE(std::filesystem::exists(board.host("C:\\FILES\\AREA1\\FRESH.ZIP")));
    EXPECT_TRUE(std::filesystem::exists(board.host("C:\\FILES\\AREA1\\NEWER.ZIP")));
    EXPECT_FALSE(std::filesystem::exists(board.host("C:\\FILES\\AREA1\\STALE.ZIP")));
    const auto h = headers(board, 1);
    EXPECT_FALSE(offline(h[0]));
    EXPECT_TRUE(offline(h[1]));
    EXPECT_FALSE(offline(h[2]));
    EXPECT_THAT(run.logLinesWith("(XDAYS)"),
                ElementsAre(HasSubstr(move ? "(XDAYS) 1 file(s) moved" : "(XDAYS) 1 file(s) killed")));
    EXPECT_THAT(run.logLinesWith("(XDAYSDL)"), ElementsAre(HasSubstr("(XDAYSDL) 0 file(s)")));
  }
}

// The two limits are set far apart to show which one XDAYSDL uses. UNUSED.ZIP at 31 days is past
// 30 but well under 300, so it would stay if killDays were read. USED.ZIP at 200 days is past 30
// as well, and only its one download keeps it.
TEST(AgedFiles, XdaysDlSparesDownloadedFiles) {
  test::Board board(spec(1));
  test::BoardRun run(board, board.plan().today);
  run.editConfiguration([](ConfigurationHeader&, ConfigurationRecord& r) {
    r.killDays = 300;
    r.killDaysNoDownload = 30;
    r.moveInsteadOfKill = kNo;
  });
  testing::writeAreaDatabase(board.hostRoot(), kFileBase, 1,
                             {{"USED.ZIP", "", 0, 1, daysAgo(200)}, {"UNUSED.ZIP", "", 0, 0, daysAgo(31)}});
  putFile(board, "C:\\FILES\\AREA1\\USED.ZIP", "u");
  putFile(board, "C:\\FILES\\AREA1\\UNUSED.ZIP", "n");
  ASSERT_EQ(run.run({"XDAYSDL"}), 0);
  EXPECT_TRUE(std::filesystem::exists(board.host("C:\\FILES\\AREA1\\USED.ZIP")));
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\FILES\\AREA1\\UNUSED.ZIP")));
  EXPECT_THAT(run.logLinesWith("(XDAYSDL)"), ElementsAre(HasSubstr("(XDAYSDL) 1 file(s) killed")));
  const auto screen = run.console().lines();
  // The screen has to name the limit in use, 30, and not the 300 of killDays.
  EXPECT_THAT(screen, ::testing::Contains(HasSubstr("Killing Files 30 Days Old If Not Downloaded")));
}

// Both areas get the same aged file and record, so the CD-ROM setting of area 1 is the only thing
// that can make the outcome differ. Area 2 proves that the task did run.
TEST(AgedFiles, CdRomAreasAreNeverTouched) {
  auto s = spec(2);
  s.cdromAreas = {1};
  test::Board board(s);
  test::BoardRun run(board, board.plan().today);
  run.editConfiguration([](ConfigurationHeader&, ConfigurationRecord& r) {
    r.killDays = 30;
    r.moveInsteadOfKill = kNo;
  });
  for (unsigned n : {1u, 2u}) {
    testing::writeAreaDatabase(board.hostRoot(), kFileBase, n, {{"OLD.ZIP", "", 0, 0, daysAgo(40)}});
    putFile(board, "C:\\FILES\\AREA" + std::to_string(n) + "\\OLD.ZIP", "old");
  }
  ASSERT_EQ(run.run({"XDAYS"}), 0);
  EXPECT_TRUE(std::filesystem::exists(board.host("C:\\FILES\\AREA1\\OLD.ZIP")));
  EXPECT_FALSE(offline(headers(board, 1)[0]));
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\FILES\\AREA2\\OLD.ZIP")));
  EXPECT_TRUE(offline(headers(board, 2)[0]));
  // One line for two areas: the CD-ROM area is passed over without a count of its own, not even a
  // zero.
  EXPECT_THAT(run.logLinesWith("(XDAYS) 1 file(s) killed"), SizeIs(1));
}

// Run in both modes, since moving and deleting could each go wrong in their own way: a move could
// carry the target's content into storage, a kill could remove the link. REAL.ZIP, listed after
// the link, shows that the task goes on to the next record.
TEST(AgedFiles, ASymbolicLinkIsNeitherFollowedNorRemoved) {
  for (const char* mode : {"move", "kill"}) {
    SCOPED_TRACE(mode);
    test::Board board(spec(1));
    test::BoardRun run(board, board.plan().today);
    const bool move = std::string(mode) == "move";
    run.editConfiguration([move](ConfigurationHeader&, ConfigurationRecord& r) {
      r.killDays = 30;
      r.moveInsteadOfKill = move ? kYes : kNo;
    });
    testing::writeAreaDatabase(board.hostRoot(), kFileBase, 1,
                               {{"LINK.ZIP", "", 0, 0, daysAgo(40)}, {"REAL.ZIP", "", 0, 0, daysAgo(40)}});
    // The target lies beside the board's root and takes its name from it, so boards with different
    // root names do not share one. Being outside the root, it is removed by hand at the end of
    // each pass.
    const auto outside = board.hostRoot().parent_path() / (board.hostRoot().filename().string() + ".secret");
    test::writeFileText(outside, "outside the board");
    std::filesystem::create_symlink(outside, board.host("C:\\FILES\\AREA1\\LINK.ZIP"));
    putFile(board, "C:\\FILES\\AREA1\\REAL.ZIP", "real");
    ASSERT_EQ(run.run({"XDAYS"}), 0);
    // is_symlink looks at the link itself, where exists would follow it to the target and say
    // nothing about whether the link was kept.
    EXPECT_TRUE(std::filesystem::is_symlink(board.host("C:\\FILES\\AREA1\\LINK.ZIP")));
    EXPECT_EQ(test::readFileText(outside), "outside the board");
    EXPECT_FALSE(std::filesystem::exists(board.host("C:\\RA\\KORVA\\TEMP\\LINK.ZIP")));
    EXPECT_FALSE(std::filesystem::exists(board.host("C:\\FILES\\AREA1\\REAL.ZIP")));
    // REAL.ZIP turns up in the storage directory in move mode and must not be there in kill mode.
    EXPECT_EQ(std::filesystem::exists(board.host("C:\\RA\\KORVA\\TEMP\\REAL.ZIP")), move);
    const auto h = headers(board, 1);
    // A record is marked only if its file was dealt with: the link stayed, so its record stays
    // online and the database still agrees with the disk.
    EXPECT_FALSE(offline(h[0]));
    EXPECT_TRUE(offline(h[1]));
    EXPECT_THAT(run.logLinesWith("! (XDAYS)"), ElementsAre(HasSubstr("LINK.ZIP is not a regular file")))
        << ::testing::PrintToString(run.logLinesWith("(XDAYS)"));
    std::filesystem::remove(outside);
  }
}

// When the storage directory already has a file of that name, both copies keep their content, the
// record stays unmarked and a "!" line tells of it. FREE.ZIP comes after it in the same area and
// is still moved, so one clash does not end the task.
TEST(AgedFiles, MovingNeverOverwritesTheStorageDirectory) {
  test::Board board(spec(1));
  test::BoardRun run(board, board.plan().today);
  run.editConfiguration([](ConfigurationHeader&, ConfigurationRecord& r) {
    r.killDays = 30;
    r.moveInsteadOfKill = kYes;
  });
  testing::writeAreaDatabase(board.hostRoot(), kFileBase, 1,
                             {{"TAKEN.ZIP", "", 0, 0, daysAgo(40)}, {"FREE.ZIP", "", 0, 0, daysAgo(40)}});
  putFile(board, "C:\\FILES\\AREA1\\TAKEN.ZIP", "new taken");
  putFile(board, "C:\\FILES\\AREA1\\FREE.ZIP", "free content");
  putFile(board, "C:\\RA\\KORVA\\TEMP\\TAKEN.ZIP", "earlier copy");
  ASSERT_EQ(run.run({"XDAYS"}), 0);
  EXPECT_EQ(test::readFileText(board.host("C:\\RA\\KORVA\\TEMP\\TAKEN.ZIP")), "earlier copy");
  EXPECT_EQ(test::readFileText(board.host("C:\\FILES\\AREA1\\TAKEN.ZIP")), "new taken");
  EXPECT_EQ(test::readFileText(board.host("C:\\RA\\KORVA\\TEMP\\FREE.ZIP")), "free content");
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\FILES\\AREA1\\FREE.ZIP")));
  const auto h = headers(board, 1);
  EXPECT_FALSE(offline(h[0]));
  EXPECT_TRUE(offline(h[1]));
  EXPECT_THAT(run.logLinesWith("! (XDAYS)"), ElementsAre(HasSubstr("TAKEN.ZIP already exists")));
  // The count is 1 and not 2, as the refused file was not moved.
  EXPECT_THAT(run.logLinesWith("(XDAYS) 1 file(s) moved to storage directory"), SizeIs(1));
}

// --- Download counters ----------------------------------------------------------

std::string raLog(const std::vector<std::string>& lines) {
  // This opening line counts as a line of the log, so a log of n entries is n + 1 lines long, and
  // raLog({}) is one line. It is also the same for every log made here, which the test of logs
  // with equal first lines builds on.
  std::string out = "----------  Sat 15 Jun 96, RemoteAccess 2.00\r\n";
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// The counts that a run leaves for the next one are read back from here. The file has to exist and
// decode, so the tests call this after a run.
run::KorvaDatRecord korvaDat(const test::Board& b) {
  const auto bytes = test::readFileBytes(b.host("C:\\KORVA.DAT"));
  return run::KorvaDatRecord::decode(bytes).value();
}

// A.ZIP starts at 65534 and has two lines: the first brings it to 65535, the second finds it full
// and leaves it there. B.ZIP has one line that counts; the one under D:\ILES belongs to no area
// here and the upload is no download.
TEST(DownloadCounters, RaisesOncePerLineSaturatesAndResumes) {
  test::Board board(spec(3));
  test::BoardRun run(board, board.plan().today);
  testing::writeAreaDatabase(board.hostRoot(), kFileBase, 1,
                             {{"A.ZIP", "", 0, 65534}, {"B.ZIP", ""}, {"B.ZIP", "second B"}});
  testing::writeAreaDatabase(board.hostRoot(), kFileBase, 2, {{"C.ZIP", ""}});
  const std::string dl = "+ 15-Jun 12:00:01  Download [Zmodem] ";
  test::writeFileText(
      board.host("C:\\RA\\RA.LOG"),
      raLog({dl + "C:\\FILES\\AREA1\\A.ZIP", dl + "C:\\FILES\\AREA1\\A.ZIP", dl + "C:\\FILES\\AREA1\\B.ZIP",
             dl + "D:\\ILES\\AREA1\\B.ZIP", "+ 15-Jun 12:00:01  Upload [Zmodem] C:\\FILES\\AREA1\\B.ZIP"}));
  ASSERT_EQ(run.run({"DLCOUNT"}), 0);
  auto h = headers(board, 1);
  EXPECT_EQ(h[0].timesDownloaded, 65535);  // stopped, not wrapped to 0
  EXPECT_EQ(h[1].timesDownloaded, 1);
  EXPECT_EQ(h[2].timesDownloaded, 0);  // only the first record of that name
  // The opening line and the five entries make 6: lines that raise no counter are counted as read
  // too.
  EXPECT_EQ(korvaDat(board).downloadLogLines, 6);
  // Three lines were matched, two for A.ZIP and one for B.ZIP. The second A.ZIP line is in the sum
  // although its counter was already full.
  EXPECT_THAT(run.logLinesWith("(DLCOUNT)"), ElementsAre(HasSubstr("(DLCOUNT) 3 download counters updated")));

  // The same log again: nothing new.
  ASSERT_EQ(run.run({"DLCOUNT"}), 0);
  EXPECT_EQ(headers(board, 1)[1].timesDownloaded, 1);
  EXPECT_THAT(run.logLinesWith("(DLCOUNT)").back(), HasSubstr("(DLCOUNT) 0 download counters updated"));

  // One line more: exactly that line.
  std::string log = test::readFileText(board.host("C:\\RA\\RA.LOG"));
  test::writeFileText(board.host("C:\\RA\\RA.LOG"), log + dl + "C:\\FILES\\AREA2\\C.ZIP\r\n");
  ASSERT_EQ(run.run({"DLCOUNT"}), 0);
  // Only the added line is counted. Had the log been read from its start again, B.ZIP in area 1
  // would stand at 2 rather than 1.
  EXPECT_EQ(headers(board, 2)[0].timesDownloaded, 1);
  EXPECT_EQ(headers(board, 1)[1].timesDownloaded, 1);
  EXPECT_THAT(run.logLinesWith("(DLCOUNT)").back(), HasSubstr("(DLCOUNT) 1 download counter updated"));

  // A new log (another first line) is read from its start.
  test::writeFileText(board.host("C:\\RA\\RA.LOG"),
                      "another first line\r\n" + dl + "C:\\FILES\\AREA1\\B.ZIP\r\n");
  // The new log has 2 lines against the 7 already read, so going on from the old place would miss
  // its download. Read from the start, it takes B.ZIP from 1 to 2.
  ASSERT_EQ(run.run({"DLCOUNT"}), 0);
  EXPECT_EQ(headers(board, 1)[1].timesDownloaded, 2);
}

// A log archived and started again the same day begins with the same first
// line (DLCOUNT) or recognition line (FREQCOUNT): that it no longer holds
// what was read last time makes it new, read from its start, whether it is
// shorter than the old one or as long.
TEST(DownloadCounters, ANewLogWithTheSameRecognitionLineIsReadFromItsStart) {
  test::Board board(spec(1));
  test::BoardRun run(board, board.plan().today);
  testing::writeAreaDatabase(board.hostRoot(), kFileBase, 1, {{"A.ZIP", ""}, {"B.ZIP", ""}});
  const std::string dl = "+ 15-Jun 12:00:01  Download [Zmodem] C:\\FILES\\AREA1\\";
  const std::string sent = "  Sent C:\\FILES\\AREA1\\";
  // Writes both logs from one list, always with the same opening lines. Each name therefore raises
  // its counter by 2 when both tasks read it: once by DLCOUNT and once by FREQCOUNT. The FREQ line
  // has to come before the "Sent" lines, or they would not count as requested.
  auto logs = [&](const std::vector<std::string>& downloads) {
    std::vector<std::string> lines;
    std::string requests = "first line\r\nrecognition line\r\n  FREQ from 1:2/3\r\n";
    for (const auto& d : downloads) {
      lines.push_back(dl + d);
      requests += sent + d + "; 100 bytes\r\n";
    }
    test::writeFileText(board.host("C:\\RA\\RA.LOG"), raLog(lines));
    test::writeFileText(board.host("C:\\FD\\FD.LOG"), requests);
  };
  logs({"A.ZIP", "A.ZIP", "A.ZIP"});
  ASSERT_EQ(run.run({"DLCOUNT", "FREQCOUNT"}), 0);
  // Three lines in each of the two logs make 6.
  EXPECT_EQ(headers(board, 1)[0].timesDownloaded, 6);
  logs({"B.ZIP"});  // shorter
  ASSERT_EQ(run.run({"DLCOUNT", "FREQCOUNT"}), 0);
  EXPECT_EQ(headers(board, 1)[1].timesDownloaded, 2);
  logs({"A.ZIP", "B.ZIP", "B.ZIP", "B.ZIP"});  // longer, other lines
  ASSERT_EQ(run.run({"DLCOUNT", "FREQCOUNT"}), 0);
  // This log is longer than the last one, so its length alone does not give it away: its first
  // download is A.ZIP where the old log had B.ZIP. Read from the start it adds 2 to A.ZIP (6 to 8)
  // and 6 to B.ZIP (2 to 8). Taken for the old log grown, it would leave A.ZIP at 6.
  EXPECT_EQ(headers(board, 1)[0].timesDownloaded, 8);
  EXPECT_EQ(headers(board, 1)[1].timesDownloaded, 8);
  logs({"A.ZIP", "B.ZIP", "B.ZIP", "B.ZIP", "A.ZIP"});  // the same log grown
  ASSERT_EQ(run.run({"DLCOUNT", "FREQCOUNT"}), 0);
  // Here the earlier lines are unchanged, so only the added A.ZIP counts, once per log: 8 to 10.
  // Reading from the start would give 12 for A.ZIP and 14 for B.ZIP.
  EXPECT_EQ(headers(board, 1)[0].timesDownloaded, 10);
  EXPECT_EQ(headers(board, 1)[1].timesDownloaded, 8);
}

TEST(DownloadCounters, LogsLongerThan65535LinesAreCountedOnce) {
  test::Board board(spec(1));
  test::BoardRun run(board, board.plan().today);
  testing::writeAreaDatabase(board.hostRoot(), kFileBase, 1, {{"A.ZIP", ""}});
  const std::string dl = "+ 15-Jun 12:00:01  Download [Zmodem] C:\\FILES\\AREA1\\A.ZIP";
  std::string log = raLog({});
  for (int i = 2; i <= 70000; ++i) log += (i == 68000 ? dl : "+ 15-Jun 12:00:01  Reading messages") + "\r\n";
  test::writeFileText(board.host("C:\\RA\\RA.LOG"), log);
  ASSERT_EQ(run.run({"DLCOUNT"}), 0);
  EXPECT_EQ(headers(board, 1)[0].timesDownloaded, 1);
  EXPECT_EQ(korvaDat(board).downloadLogLines, 65535);  // the 16-bit field stays readable
  test::writeFileText(board.host("C:\\RA\\RA.LOG"), log + dl + "\r\n");
  ASSERT_EQ(run.run({"DLCOUNT"}), 0);
  EXPECT_EQ(headers(board, 1)[0].timesDownloaded, 2);
  EXPECT_THAT(run.logLinesWith("(DLCOUNT)").back(), HasSubstr("(DLCOUNT) 1 download counter updated"));
}

// FREQCOUNT finds a file in two ways: a "Sent" line gives the directory and so the area, while a
// BinkP line gives a bare name that is looked up through the areas. NODE.A12 is in areas 2 and 3
// to show which one wins, and its two lines, which differ only in case, raise the counter by one
// together.
TEST(DownloadCounters, FileRequestsByDirectoryAndByName) {
  test::Board board(spec(3));
  test::BoardRun run(board, board.plan().today);
  testing::writeAreaDatabase(board.hostRoot(), kFileBase, 1, {{"X.ZIP", ""}});
  testing::writeAreaDatabase(board.hostRoot(), kFileBase, 2, {{"C.ZIP", ""}, {"NODE.A12", ""}});
  testing::writeAreaDatabase(board.hostRoot(), kFileBase, 3, {{"NODE.A12", ""}});
  test::writeFileText(board.host("C:\\FD\\FD.LOG"),
                      "first line\r\nrecognition line\r\n"
                      "  FREQ from 1:2/3\r\n"
                      "  Sent C:\\FILES\\AREA2\\C.ZIP; 100 bytes\r\n"
                      "  Session ended\r\n"
                      "  Sent C:\\FILES\\AREA2\\C.ZIP; 100 bytes\r\n"
                      "* 15 Jun 12:00 BinkP-SEND: node.a12, 1234 bytes\r\n"
                      "* 15 Jun 12:00 BinkP-SEND: NODE.A12, 1234 bytes\r\n");
  ASSERT_EQ(run.run({"FREQCOUNT"}), 0);
  EXPECT_EQ(headers(board, 2)[0].timesDownloaded, 1);  // the unrequested "Sent " is not counted
  EXPECT_EQ(headers(board, 2)[1].timesDownloaded, 1);  // by name: the lower area
  EXPECT_EQ(headers(board, 3)[0].timesDownloaded, 0);
  // All eight lines of the log are counted as read, not just the ones that raised a counter.
  EXPECT_EQ(korvaDat(board).requestLogLines, 8);
  // The second line is the one kept to recognise the log next time, not the first.
  EXPECT_EQ(korvaDat(board).requestLogFirstLine.text(), "recognition line");
  EXPECT_THAT(run.logLinesWith("(FREQCOUNT)"),
              ElementsAre(HasSubstr("(FREQCOUNT) 2 download counters updated")));
}

TEST(DownloadCounters, MissingLogIsLogged) {
  test::Board board(spec(1));
  test::BoardRun run(board, board.plan().today);
  std::filesystem::remove(board.host("C:\\RA\\RA.LOG"));
  // A task that cannot open its log says so and the run still ends with 0. Code 2 is the DOS error
  // for a file that was not found.
  ASSERT_EQ(run.run({"DLCOUNT"}), 0);
  EXPECT_THAT(run.logLinesWith("(DLCOUNT)"),
              ElementsAre(HasSubstr("! (DLCOUNT) Error opening C:\\RA\\RA.LOG - Error code 2")));
}

TEST(DownloadCounters, ALogThatIsALinkToADeviceIsRefusedLikeAMissingOne) {
  test::Board board(spec(1));
  test::BoardRun run(board, board.plan().today);
  std::filesystem::remove(board.host("C:\\RA\\RA.LOG"));
  // /dev/zero never ends and holds no line break, so a run that opened it would read on without
  // finishing a line. The board's own log has to be removed first, as a link cannot be made over
  // an existing name.
  std::filesystem::create_symlink("/dev/zero", board.host("C:\\RA\\RA.LOG"));
  ASSERT_EQ(run.run({"DLCOUNT"}), 0);
  EXPECT_THAT(run.logLinesWith("(DLCOUNT)"),
              ElementsAre(HasSubstr("! (DLCOUNT) Error opening C:\\RA\\RA.LOG")));
}

// --- KILLOLD ---------------------------------------------------------------------------

TEST(KillOld, ATicketThatIsALinkToADeviceIsRefused) {
  test::Board board(spec(1));
  test::BoardRun run(board, board.plan().today);
  putFile(board, "C:\\NODE\\NODEDIFF.A01", "x");
  putFile(board, "C:\\FD\\TIC.CFG", "AREA C:\\NODE NODEDIFF\r\n");
  // The ticket writes the area's name in lower case and TIC.CFG in upper case: they are matched
  // without regard to case. This good ticket also shows that the refused T1.TIC does not keep the
  // others from being worked through.
  putFile(board, "C:\\FD\\INBOUND\\ONE.TIC", "Area nodediff\r\nReplaces NODEDIFF.*\r\n");
  std::filesystem::create_symlink("/dev/zero", board.host("C:\\FD\\INBOUND\\T1.TIC"));
  ASSERT_EQ(run.run({"KILLOLD"}), 0);
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\NODE\\NODEDIFF.A01")));
  EXPECT_THAT(run.logLinesWith("! (KILLOLD)"), ElementsAre(HasSubstr("T1.TIC")));
  EXPECT_THAT(run.logLinesWith("(KILLOLD) 1 File being replaced by inbound .TIC killed"), SizeIs(1));
}

TEST(KillOld, DeletesReplacedFilesOfTheTicketsArea) {
  test::Board board(spec(1));
  test::BoardRun run(board, board.plan().today);
  for (const char* f : {"NODEDIFF.A01", "NODEDIFF.A02", "OTHER.ZIP"})
    putFile(board, std::string("C:\\NODE\\") + f, f);
  putFile(board, "C:\\RA\\CONFIG.RA.KEEP", "x");
  // NODEDIFFX begins with the ticket's area name and stands first, so a comparison of the
  // beginning alone would pick C:\NODEDIFFS and leave the two files in place.
  putFile(board, "C:\\FD\\TIC.CFG", "AREA C:\\NODEDIFFS NODEDIFFX\r\nAREA C:\\NODE NODEDIFF\r\n");
  putFile(board, "C:\\FD\\INBOUND\\ONE.TIC", "Area nodediff\r\nFile NODEDIFF.A03\r\nReplaces NODEDIFF.*\r\n");
  // Joined to the area's directory, this pattern would lead out of C:\NODE and into C:\RA. A
  // pattern with a directory part is refused.
  putFile(board, "C:\\FD\\INBOUND\\EVIL.TIC", "Area nodediff\r\nReplaces ..\\RA\\*.*\r\n");
  putFile(board, "C:\\FD\\INBOUND\\ALL.TIC", "Area nodediff\r\nReplaces *.*\r\n");
  // "Replaces" counts only as the first word of a line. Here it is part of a description, so the
  // ticket asks for nothing.
  putFile(board, "C:\\FD\\INBOUND\\NONE.TIC", "Area nodediff\r\nDesc Replaces nothing\r\n");
  putFile(board, "C:\\FD\\INBOUND\\EMPTY.TIC", "");
  ASSERT_EQ(run.run({"KILLOLD"}), 0);
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\NODE\\NODEDIFF.A01")));
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\NODE\\NODEDIFF.A02")));
  EXPECT_TRUE(std::filesystem::exists(board.host("C:\\NODE\\OTHER.ZIP")));
  EXPECT_TRUE(std::filesystem::exists(board.host("C:\\RA\\CONFIG.RA")));
  EXPECT_TRUE(std::filesystem::exists(board.host("C:\\FD\\INBOUND\\ONE.TIC")));  // tickets stay
  // The two refused tickets are EVIL.TIC and ALL.TIC. NONE.TIC and EMPTY.TIC ask for no deletion
  // and are passed over without a "!" line.
  EXPECT_THAT(run.logLinesWith("! (KILLOLD)"), SizeIs(2));
  EXPECT_THAT(run.logLinesWith("(KILLOLD) 2 Files being replaced by inbound .TICs killed"), SizeIs(1));
}

TEST(KillOld, APatternThatMatchesEveryNameIsRefusedHoweverItIsSpelt) {
  test::Board board(spec(1));
  test::BoardRun run(board, board.plan().today);
  for (const char* f : {"NODEDIFF.A01", "OTHER.ZIP", "README"})
    putFile(board, std::string("C:\\NODE\\") + f, f);
  putFile(board, "C:\\FD\\TIC.CFG", "AREA C:\\NODE NODEDIFF\r\n");
  // DOS ignores what follows a "*" within the name or the extension, so "*X.*" and "*.*X" mean the
  // same as "*.*". Eight and three question marks cover every 8.3 name. A comparison with the text
  // "*.*" would miss all of these.
  const std::vector<std::string> spellings{"????????.???", "*X.*", "*.*;", "*.*X", "*.???"};
  for (std::size_t i = 0; i < spellings.size(); ++i)
    putFile(board, "C:\\FD\\INBOUND\\T" + std::to_string(i) + ".TIC",
            "Area nodediff\r\nReplaces " + spellings[i] + "\r\n");
  ASSERT_EQ(run.run({"KILLOLD"}), 0);
  for (const char* f : {"NODEDIFF.A01", "OTHER.ZIP", "README"})
    EXPECT_TRUE(std::filesystem::exists(board.host(std::string("C:\\NODE\\") + f))) << f;
  const auto refused = run.logLinesWith("! (KILLOLD)");
  // One ticket per spelling, so one refusal each: a spelling that slipped through would show up as
  // a missing line even if it happened to delete nothing.
  EXPECT_THAT(refused, SizeIs(spellings.size()));
  for (const auto& line : refused) EXPECT_THAT(line, HasSubstr("it would match every file"));
  EXPECT_THAT(run.logLinesWith("(KILLOLD) 0 Files being replaced by inbound .TICs killed"), SizeIs(1));
}

TEST(KillOld, NoTicketsCountsZero) {
  test::Board board(spec(1));
  test::BoardRun run(board, board.plan().today);
  ASSERT_EQ(run.run({"KILLOLD"}), 0);
  EXPECT_THAT(run.logLinesWith("(KILLOLD)"),
              ElementsAre(HasSubstr("(KILLOLD) 0 Files being replaced by inbound .TICs killed")));
}

// --- Start-up recovery ------------------------------------------------------------------

struct DiesAtRename : platform::FileSystemWrapper {
  using FileSystemWrapper::FileSystemWrapper;
  // Counts every rename asked for through this wrapper, including the one that dies.
  int renames = 0;
  // The number of the rename that fails, counted from 1. Set it before the work starts.
  int dieAt = 1;
  platform::DosStatus rename(std::string_view from, std::string_view to) override {
    // The throw comes before the call is passed on, so the renames before this one are done on the
    // disk and this one is not. That is the state a crash between two renames leaves.
    if (++renames == dieAt) throw platform::SimulatedCrash(renames, "rename " + std::string(from));
    return inner().rename(from, to);
  }
};

TEST(Recovery, StartUpRemovesWorkFilesThatNoLiveCopyHolds) {
  test::Board board(spec(2));
  test::BoardRun run(board, board.plan().today);
  const std::vector<std::string> orphans{"C:\\RA\\FDB\\HDR\\FDB2.TMP", "C:\\RA\\FDB\\IDX\\FDB2.TMP",
                                         "C:\\RA\\FDB\\TXT\\FDB2.TMP", "C:\\RA\\FDB\\TXT\\FDB2.BK$"};
  for (const auto& path : orphans) putFile(board, path, std::string(5000, 'w'));
  // Area 1 is held by a live copy at work on it: its work file stays.
  putFile(board, "C:\\RA\\FDB\\HDR\\FDB1.TMP", "live copy's");
  // A second file system over the same drives plays the other copy of the program. The hold has to
  // live until the run is over: let go earlier, area 1 would be open to the recovery and its work
  // file would be removed like the others.
  platform::HostFileSystem other(run.files().drives());
  auto held = radata::AreaHold::take(other, kFileBase, 1);
  ASSERT_TRUE(held);
  ASSERT_EQ(run.run({"NOTHING"}), 0);
  for (const auto& path : orphans) EXPECT_FALSE(std::filesystem::exists(board.host(path))) << path;
  EXPECT_TRUE(std::filesystem::exists(board.host("C:\\RA\\FDB\\HDR\\FDB1.TMP")));
  // Four files went but the area gets one line, and the held area 1 gets none.
  EXPECT_THAT(run.logLinesWith("work files"),
              ElementsAre(HasSubstr("! Area #2: work files of an interrupted run removed")));
}

TEST(Recovery, StartUpFinishesASwitchThatARunLeftHalfDone) {
  test::Board board(spec(2));
  test::BoardRun run(board, board.plan().today);
  const auto oldHeader = test::readFileBytes(board.fdbFile("HDR", 2));
  DiesAtRename dying(run.files());
  dying.dieAt = 2;  // the index is in place, the header not yet
  {
    // The hold is declared before the rebuild that uses it, so it outlives it. Both are gone at
    // the end of the block, before the run: a hold still in place would keep the recovery away
    // from area 2.
    auto hold = radata::AreaHold::take(dying, kFileBase, 2);
    ASSERT_TRUE(hold);
    radata::AreaRebuild rebuild(dying, kFileBase, 2, radata::AreaRebuild::Descriptions::kKept,
                                radata::IndexRule::kAlways, *hold);
    FileHeaderRecord only;
    only.name.assign("ONLY.ZIP");
    rebuild.addRecord(only);
    // Commit puts the new files in place one rename after another. It dies at the second, with the
    // new index already switched and the old header still there.
    EXPECT_THROW(rebuild.commit(), platform::SimulatedCrash);
  }
  ASSERT_EQ(test::readFileBytes(board.fdbFile("HDR", 2)), oldHeader);  // mixed until recovery
  ASSERT_EQ(run.run({"NOTHING"}), 0);
  const auto h = headers(board, 2);
  // The recovery goes forward and not back: the area ends up with the one new record and not with
  // its six old files, since part of the new set was already in place.
  ASSERT_THAT(h, SizeIs(1));
  EXPECT_EQ(h[0].name.text(), "ONLY.ZIP");
  // The index has to belong to the same single record as the header, so that the two files agree
  // again.
  EXPECT_EQ(test::readFileBytes(board.fdbFile("IDX", 2)).size(), 41u);
  EXPECT_THAT(run.logLinesWith("Area #2"),
              ElementsAre(HasSubstr(
                  "! Area #2: interrupted file database rebuild completed, new files put in place")));
}

}  // namespace
}  // namespace korva::filedb
