// ARCLOG and BACKUP on a generated board with the real archivers: dated
// archive names with the digit rule, monthly archives, and deleting only
// what an archive evidently took.
#include "korva/external/log_archives.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "external/archiving_board.h"

namespace korva::external::testing {
namespace {

// The board's clock says 5 January 1997.
constexpr const char* kRaLog = "C:\\RA\\RA.LOG";
// The trailing backslash lets a test append a bare archive name.
constexpr const char* kRaLogs = "C:\\RA\\RALOGS\\";

TEST(ArchiveNames, CompactDateFreeNamesAndMonthlyNames) {
  // The order is month, day, two-digit year: 1 February 1993 gives "020193", and the board's 5
  // January 1997 gives the "010597" in the archive names below.
  EXPECT_EQ(compactDate(DateTime{1993, 2, 1}), "020193");
  std::set<std::string> taken;
  // Stands in for the disk, so the name rule is tested without files. It captures by reference, so
  // names inserted later count as taken in the next call.
  auto exists = [&](const std::string& n) { return taken.count(n) > 0; };
  EXPECT_EQ(freeArchiveName("C:\\RA\\RALOGS\\RA020193", "LZH", exists), "C:\\RA\\RALOGS\\RA020193.LZH");
  taken.insert("C:\\RA\\RALOGS\\RA020193.LZH");
  // Once the plain name is taken, the last letter of the extension gives way to a digit, starting
  // at 0: LZH becomes LZ0.
  EXPECT_EQ(freeArchiveName("C:\\RA\\RALOGS\\RA020193", "LZH", exists), "C:\\RA\\RALOGS\\RA020193.LZ0");
  for (char d = '0'; d <= '9'; ++d) taken.insert(std::string("C:\\RA\\RALOGS\\RA020193.LZ") + d);
  // Now LZH and LZ0 to LZ9 are all taken, eleven names in total. The result is empty, so the
  // caller has no name it could overwrite by mistake.
  EXPECT_EQ(freeArchiveName("C:\\RA\\RALOGS\\RA020193", "LZH", exists), std::nullopt);

  // The two day digits drop out (010293 becomes 0193) and the digit extension turns back into the
  // plain type, so each daily archive of a month leads to the same monthly name.
  EXPECT_EQ(monthlyArchiveName("RA010293.LZ1", "LZH"), "RA0193.LZH");
  // The dot in the directory name must not be taken for the start of the extension, and the
  // directory stays in front of the new name.
  EXPECT_EQ(monthlyArchiveName("C:\\BBS.V2\\LOGS\\UF010293.ARJ", "ARJ"), "C:\\BBS.V2\\LOGS\\UF0193.ARJ");
}

TEST(ArcLog, TwoRunsOnOneDayTakeTheNextDigitAndTheLogIsDeletedAfterItWasArchived) {
  ArchivingBoard b;
  b.run.editConfiguration([](auto&, auto& r) { r.deleteLogfilesAfterArchive = kYes; });
  // Read before the run, because the run deletes the log and nothing would be left to compare
  // with.
  const std::string first = test::readFileText(b.host(kRaLog));
  ASSERT_EQ(b.korva({"ARCLOG"}), 0);
  EXPECT_FALSE(fs::exists(b.host(kRaLog)));
  // The first run removed the log, so the second needs a new one. Its different text tells the two
  // archives apart.
  test::writeFileText(b.host(kRaLog), "the second log of the day\r\n");
  ASSERT_EQ(b.korva({"ARCLOG"}), 0);

  test::TempDir scratch;
  // Still the first text: the second run neither replaced this archive nor added to it.
  EXPECT_EQ(memberText(openArchive(scratch, b.host(std::string(kRaLogs) + "RA010597.ZIP"), "ZIP"), "RA.LOG"),
            first);
  EXPECT_EQ(memberText(openArchive(scratch, b.host(std::string(kRaLogs) + "RA010597.ZI0"), "ZIP"), "RA.LOG"),
            "the second log of the day\r\n");
  EXPECT_TRUE(b.logHas("(ARCLOG) C:\\RA\\RA.LOG archived"));
  // Every slot of the generated board: RA.LOG, the mailer's and slots 3 to 5.
  for (const char* archive : {"C:\\FD\\FDLOGS\\FD010597.ZIP", "C:\\FD\\FDLOGS\\SQ010597.ZIP",
                              "C:\\FD\\FDLOGS\\TO010597.ZIP", "C:\\RA\\RALOGS\\N2010597.ZIP"})
    EXPECT_TRUE(fs::exists(b.host(archive))) << archive;
}

// A DOS program writing local time on a host on UTC gives the log a time
// ahead of the clock: what the archive holds decides, not the times, so the
// log goes once the archive holds it.
TEST(ArcLog, ALogWhoseTimeIsAheadOfTheClockIsDeletedOnceArchived) {
  ArchivingBoard b;
  b.run.editConfiguration([](auto&, auto& r) { r.deleteLogfilesAfterArchive = kYes; });
  fs::last_write_time(b.host(kRaLog), fs::file_time_type::clock::now() + std::chrono::hours(5));
  ASSERT_EQ(b.korva({"ARCLOG"}), 0);
  EXPECT_FALSE(fs::exists(b.host(kRaLog)));
  EXPECT_TRUE(fs::exists(b.host(std::string(kRaLogs) + "RA010597.ZIP")));
  // Lines marked with "!" are the task's complaints, so a log that was kept or not found would
  // show up here.
  for (const auto& line : b.log()) EXPECT_EQ(line.find("! (ARCLOG)"), std::string::npos) << line;
}

// An archiver that ends with 0 but did not take the log: the log is kept,
// and the log says so since its deletion is set.
TEST(ArcLog, ALogKeptAlthoughItsDeletionIsSetIsLogged) {
  ArchivingBoard b;
  b.run.editConfiguration([](auto&, auto& r) {
    r.deleteLogfilesAfterArchive = kYes;
    r.archivers[3].compressProgram.assign("touch");  // makes an empty "archive", ends with 0
    r.archivers[3].compressParameters.assign("");
  });
  ASSERT_EQ(b.korva({"ARCLOG"}), 0);
  EXPECT_TRUE(fs::exists(b.host(kRaLog)));
  EXPECT_TRUE(b.logHas("! (ARCLOG) C:\\RA\\RA.LOG kept - C:\\RA\\RALOGS\\RA010597.ZIP does not hold it"));
  // This line is logged next to the one about the kept log, so it does not prove that the archive
  // holds anything. Only the check of the archive's contents decides about the deletion.
  EXPECT_TRUE(b.logHas("(ARCLOG) C:\\RA\\RA.LOG archived"));
}

TEST(ArcLog, WithAllTenNamesTakenTheLogIsKeptAndNoArchiveIsAddedTo) {
  ArchivingBoard b;
  b.run.editConfiguration([](auto&, auto& r) { r.deleteLogfilesAfterArchive = kYes; });
  // Together with the ten digits below, this uses up all eleven names for the day. The text is no
  // valid ZIP file, and any archiver writing to it would change it.
  test::writeFileText(b.host(std::string(kRaLogs) + "RA010597.ZIP"), "taken");
  for (char d = '0'; d <= '9'; ++d)
    test::writeFileText(b.host(std::string(kRaLogs) + "RA010597.ZI" + d), "taken");
  // A slot that fails does not change the exit code; the failure is seen only in the log.
  ASSERT_EQ(b.korva({"ARCLOG"}), 0);
  EXPECT_TRUE(fs::exists(b.host(kRaLog)));
  EXPECT_EQ(test::readFileText(b.host(std::string(kRaLogs) + "RA010597.ZI0")), "taken");
  EXPECT_TRUE(b.logHas("! (ARCLOG) Error: no free archive name for C:\\RA\\RA.LOG"));
  EXPECT_TRUE(b.logHas("(ARCLOG) C:\\FD\\FD.LOG archived"));  // the other slots go on
}

TEST(ArcLog, MonthlyArchivesCollectTheDailyOnesWhichAreDeletedWhenAsked) {
  ArchivingBoard b;
  b.run.editConfiguration([](auto&, auto& r) {
    r.monthlyLogArchive = 1;
    r.deleteDailyLogArchives = kYes;
    r.deleteLogfilesAfterArchive = kNo;
  });
  ASSERT_EQ(b.korva({"ARCLOG"}), 0);
  const auto monthly = b.host(std::string(kRaLogs) + "RA0197.ZIP");
  ASSERT_TRUE(fs::exists(monthly));
  EXPECT_FALSE(fs::exists(b.host(std::string(kRaLogs) + "RA010597.ZIP")));
  // Deleting daily archives and deleting logs are separate settings: the daily archive goes
  // because the monthly one holds it, while the log stays.
  EXPECT_TRUE(fs::exists(b.host(kRaLog)));
  test::TempDir scratch;
  const auto daily = memberText(openArchive(scratch, monthly, "ZIP"), "RA010597.ZIP");
  // ZIP files begin with "PK", so the member is the daily archive itself, nested, and not the log
  // packed straight into the monthly archive.
  EXPECT_TRUE(daily.starts_with("PK")) << "the daily archive inside the monthly one";
  EXPECT_TRUE(b.logHas("(ARCLOG) C:\\RA\\RALOGS\\RA010597.ZIP added to C:\\RA\\RALOGS\\RA0197.ZIP"));
}

TEST(ArcLog, UnusedSlotsAreSilentEmptyOnesAreNotFoundAndAFailedArchiverKeepsTheLog) {
  ArchivingBoard b;
  b.run.editConfiguration([](auto&, auto& r) {
    r.logfiles[2].path.assign("NOT USED");
    // An empty path is not the same as "NOT USED": the slot is still handled and its file is not
    // found. The empty name leaves two blanks in a row in the expected message.
    r.logfiles[3].path.assign("");
    r.logfileArchiveType.assign("SQZ");  // no Linux program
    r.deleteLogfilesAfterArchive = kYes;
  });
  ASSERT_EQ(b.korva({"ARCLOG"}), 0);
  EXPECT_FALSE(b.logHas("NOT USED"));
  EXPECT_TRUE(b.logHas("! (ARCLOG) Error:  not found"));
  EXPECT_TRUE(
      b.logHas("(ARCLOG) No archiver configured for SQZ files - C:\\RA\\RALOGS\\RA010597.SQZ skipped"));
  EXPECT_TRUE(fs::exists(b.host(kRaLog)));
  // Logged even though no archiver ran, so the log file's presence above is what shows that
  // nothing was lost.
  EXPECT_TRUE(b.logHas("(ARCLOG) C:\\RA\\RA.LOG archived"));
}

TEST(Backup, CopiesOfTheUserFilesGoIntoDatedArchivesAndTheWorkDirectoryIsRemoved) {
  ArchivingBoard b;
  b.run.editConfiguration([](auto&, auto& r) { r.backupArchiveType.assign("ARJ"); });
  ASSERT_EQ(b.korva({"BACKUP"}), 0);
  // The second run on the same day must move on to the digit name, AR0, and leave the first
  // archive readable.
  ASSERT_EQ(b.korva({"BACKUP"}), 0);
  const std::string backups = "C:\\RA\\BACKUPS\\";
  test::TempDir scratch;
  for (const char* name : {"UF010597.ARJ", "UF010597.AR0"}) {
    const auto opened = openArchive(scratch, b.host(backups + name), "ARJ");
    for (const char* file : {"USERS.BBS", "USERSXI.BBS", "USERSIDX.BBS"})
      EXPECT_EQ(memberText(opened, file), test::readFileText(b.host(std::string("C:\\RA\\MSGBASE\\") + file)))
          << name << " " << file;
  }
  EXPECT_TRUE(b.logHas("(BACKUP) User files backed up"));
  // The task's own work directory has a name made of digits only, so any directory here without
  // another character in its name is a leftover.
  for (const auto& e : fs::directory_iterator(b.host("C:\\RA\\KORVA")))
    EXPECT_FALSE(e.is_directory() &&
                 e.path().filename().string().find_first_not_of("0123456789") == std::string::npos)
        << "work directory left: " << e.path();
  // Passes only when the loop body never runs: every entry found is a failure.
  for (const auto& e : fs::directory_iterator(b.host(b.run.board.generated().workDirectory)))
    ADD_FAILURE() << "left in the work directory: " << e.path();
}

TEST(Backup, TheMonthlyArchiveTakesTheDailyOne) {
  ArchivingBoard b;
  b.run.editConfiguration([](auto&, auto& r) {
    r.monthlyUserFileArchive = 1;
    r.deleteDailyUserFileArchives = kYes;
  });
  ASSERT_EQ(b.korva({"BACKUP"}), 0);
  EXPECT_TRUE(fs::exists(b.host("C:\\RA\\BACKUPS\\UF0197.ZIP")));
  EXPECT_FALSE(fs::exists(b.host("C:\\RA\\BACKUPS\\UF010597.ZIP")));
  EXPECT_TRUE(b.logHas("(BACKUP) C:\\RA\\BACKUPS\\UF010597.ZIP added to C:\\RA\\BACKUPS\\UF0197.ZIP"));
}

TEST(Backup, WithoutUserFilesTheTaskEndsWithOneLine) {
  ArchivingBoard b;
  for (const char* f : {"USERS.BBS", "USERSXI.BBS", "USERSIDX.BBS"})
    fs::remove(b.host(std::string("C:\\RA\\MSGBASE\\") + f));
  // Having nothing to back up is not a failure of the run: it still ends with 0.
  ASSERT_EQ(b.korva({"BACKUP"}), 0);
  EXPECT_TRUE(b.logHas("! (BACKUP) Error: Could not locate user files in directory C:\\RA\\MSGBASE\\"));
  EXPECT_FALSE(b.logHas("User files backed up"));
}

}  // namespace
}  // namespace korva::external::testing
