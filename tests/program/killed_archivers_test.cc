// korva killed (SIGKILL) while an archiver of ARCLOG or BACKUP runs - the
// archiver itself kills it, so the kill falls at that point every time -
// and then run again with the real archivers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/board_run.h"
#include "support/file_bytes.h"
#include "tools/linux_archivers.h"

namespace korva::program {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kZip = 3;  // the archiver entries: ARC, PAK, ZOO, ZIP, ...
constexpr const char* kKiller = "C:\\KILLER.SH";

std::vector<fs::path> entriesIn(const fs::path& directory) {
  std::vector<fs::path> out;
  if (!fs::exists(directory)) return out;
  for (const auto& entry : fs::directory_iterator(directory)) out.push_back(entry.path());
  return out;
}

// The archiver of ZIP files becomes `script` (an empty one: the real zip).
void useZipProgram(const test::Board& board, const std::string& script) {
  test::BoardRun run(board);
  run.editConfiguration([&](ConfigurationHeader&, ConfigurationRecord& r) {
    fixture::setLinuxArchivers(r);
    for (std::size_t i = 1; i < r.logfiles.size(); ++i) r.logfiles[i].path.assign("NOT USED");
    r.logfileArchiveType.assign("ZIP");
    r.backupArchiveType.assign("ZIP");
    r.deleteLogfilesAfterArchive = kYes;
    if (!script.empty()) {
      test::writeFileText(board.host(kKiller), "#!/bin/sh\n" + script + "\nkill -9 $PPID\nsleep 5\n");
      fs::permissions(board.host(kKiller), fs::perms::owner_all);
      r.archivers[kZip].compressProgram.assign(kKiller);
      r.archivers[kZip].compressParameters.assign("");
    }
  });
}

bool zipReadable(const fs::path& archive) {
  return std::system(("unzip -tqq '" + archive.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

fixture::BoardPlan maintenancePlan() {
  auto plan = test::Board::smallPlan();
  plan.maintenanceFiles = true;
  return plan;
}

// A kill while zip writes the day's log archive leaves it empty; the next
// run removes that archive of its own and archives the log under the same
// name, not under the next digit.
TEST(KilledArchivers, AnEmptyDailyArchiveOfAKilledArclogIsRemovedAndTheNameUsedAgain) {
  test::Board board(maintenancePlan());
  useZipProgram(board, ": > \"$1\"");
  const fs::path logs = board.host("C:\\RA\\RALOGS\\");
  const auto killed = board.korva({"ARCLOG"});
  ASSERT_EQ(killed.signal, 9) << killed.stdoutText << killed.stderrText;
  const auto left = entriesIn(logs);
  ASSERT_EQ(left.size(), 1u);
  const fs::path daily = left[0];
  EXPECT_EQ(fs::file_size(daily), 0u);

  useZipProgram(board, "");
  const auto again = board.korva({"ARCLOG"});
  ASSERT_EQ(again.exitCode, 0) << again.stdoutText << again.stderrText;
  EXPECT_EQ(entriesIn(logs), std::vector<fs::path>{daily}) << "archived under another name";
  EXPECT_TRUE(zipReadable(daily));
  EXPECT_FALSE(fs::exists(board.host("C:\\RA\\RA.LOG"))) << "archived, and to be deleted";
  const auto lines = test::textLines(test::readFileText(board.host(board.generated().korvaLog)));
  EXPECT_TRUE(test::anyLineHas(lines, "! (ARCLOG) Unreadable archive of an interrupted run removed - "));
}

// A kill while BACKUP archives its copies of the user files leaves the
// private directory that holds them; the next start removes it, once no
// process holds it and it has not changed for a minute.
TEST(KilledArchivers, BackupsPrivateCopyOfTheUserFilesIsRemovedAfterAKill) {
  test::Board board(maintenancePlan());
  useZipProgram(board, "");
  {
    test::BoardRun run(board);
    run.editConfiguration([&](ConfigurationHeader&, ConfigurationRecord& r) {
      test::writeFileText(board.host(kKiller), "#!/bin/sh\nkill -9 $PPID\nsleep 5\n");
      fs::permissions(board.host(kKiller), fs::perms::owner_all);
      r.archivers[kZip].compressProgram.assign(kKiller);
    });
  }
  const fs::path work = board.host(board.generated().workDirectory);
  const auto killed = board.korva({"BACKUP"});
  ASSERT_EQ(killed.signal, 9) << killed.stdoutText << killed.stderrText;
  const auto left = entriesIn(work);
  ASSERT_EQ(left.size(), 1u) << "the private copy";
  const fs::path copy = left[0];
  EXPECT_EQ(copy.filename().string().size(), 8u);
  EXPECT_EQ(copy.filename().string()[0], 'K');
  EXPECT_EQ(test::readFileText(copy / "USERS.BBS"),
            test::readFileText(board.host("C:\\RA\\MSGBASE\\USERS.BBS")));
  // No copy in the system directory, where a fixed name would stay for good.
  for (const auto& entry : entriesIn(board.host("C:\\RA\\KORVA\\")))
    EXPECT_FALSE(fs::is_directory(entry) &&
                 entry.filename().string().find_first_not_of("0123456789") == std::string::npos)
        << entry;

  fs::last_write_time(copy, fs::file_time_type::clock::now() - std::chrono::hours(1));
  useZipProgram(board, "");
  const auto again = board.korva({"BACKUP"});
  ASSERT_EQ(again.exitCode, 0) << again.stdoutText << again.stderrText;
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(entriesIn(work).empty());
  const auto lines = test::textLines(test::readFileText(board.host(board.generated().korvaLog)));
  EXPECT_TRUE(test::anyLineHas(lines, "! Work directory of an interrupted run removed - "));
  const auto backups = entriesIn(board.host("C:\\RA\\BACKUPS\\"));
  ASSERT_EQ(backups.size(), 1u) << "the day's archive, under its first name";
  EXPECT_EQ(backups[0].extension(), ".ZIP");
  EXPECT_TRUE(zipReadable(backups[0]));
}

}  // namespace
}  // namespace korva::program
