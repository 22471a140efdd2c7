// REARC dying anywhere, by a kill or a power loss, with the real archivers:
// after the next run every listed archive is there and can be read, and no
// half-made conversion is left beside it - neither a new archive that is not
// listed nor an old one whose record moved on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "korva/filedb/rearchive_journal.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/host_system.h"
#include "support/board_run.h"
#include "support/watched_programs.h"
#include "tools/linux_archivers.h"
#include "tools/stored_zip.h"

namespace korva::filedb {
namespace {

namespace fs = std::filesystem;
using radata::FileHeaderRecord;
using radata::FileIndexRecord;

constexpr const char* kFileBase = "C:\\RA\\FDB\\";
constexpr const char* kArea = "C:\\FILES\\AREA1\\";

// Whether the real program of the archive's type lists it without an error.
bool readable(const fs::path& archive) {
  const std::string quoted = "'" + archive.string() + "'";
  const std::string ext = archive.extension().string();
  const std::string command =
      (ext == ".ZIP" ? "unzip -tqq " + quoted : "arj t -y " + quoted) + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::set<std::string> namesIn(const fs::path& directory) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(directory)) out.insert(entry.path().filename().string());
  return out;
}

// One case for each loss a crash may take, so that the cases run side by side.
class RearchiveCrash : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RearchiveCrash, TheNextRunLeavesEveryListedArchiveReadableAndNoHalfConversion) {
  const platform::CrashLoss loss = platform::kEveryLoss[GetParam()];
  auto plan = test::Board::smallPlan();
  plan.areas = 1;
  plan.filesPerArea = 0;
  test::Board board(plan);
  test::BoardRun run(board, board.plan().today);
  run.editConfiguration([](ConfigurationHeader&, ConfigurationRecord& r) {
    fixture::setLinuxArchivers(r);
    r.rearchiveType.assign("ARJ");
  });
  const auto zip = fixture::makeStoredZip(
      {{"README.TXT", std::string(2000, 'r')}, {"GAME.EXE", std::string(5000, 'g')}}, testing::daysAgo(3));
  const fs::path area = board.host(kArea);
  const fs::path headers = board.host(std::string(kFileBase) + "HDR");
  // The temporary logs of the crashed runs: their holds stay with this
  // process, where a killed process's would go with it.
  const auto forgetDeadRunsLogs = [&] {
    for (const auto& entry : fs::directory_iterator(board.hostRoot()))
      if (entry.path().filename().string().rfind("logtemp.", 0) == 0) fs::remove(entry.path());
  };
  const auto prepare = [&] {
    forgetDeadRunsLogs();
    fs::remove_all(area);
    fs::create_directories(area);
    for (const auto& entry : fs::directory_iterator(headers))
      if (entry.path().extension() != ".HDR") fs::remove(entry.path());
    testing::writeAreaDatabase(board.hostRoot(), kFileBase, 1,
                               {{"FOO.ZIP", "a game", 0, 0, testing::daysAgo(3)}});
    test::writeFileBytes(area / "FOO.ZIP", zip);
  };
  test::WatchedPrograms archivers({kArea, board.generated().workDirectory});
  platform::HostProcessRunner plain;

  int crashes = 0;
  const auto operations = platform::sweepCrashPoints(
      run.files(), {.prepare = prepare,
                    .run =
                        [&](platform::FileSystem& files) {
                          auto& injecting = dynamic_cast<platform::FaultInjectingFileSystem&>(files);
                          archivers.watchFor(&injecting);
                          (void)run.runWords({run.configPath(), "REARC"}, files, archivers);
                          archivers.watchFor(nullptr);
                          if (injecting.crashed())
                            throw platform::SimulatedCrash(0, "korva ended after the crash");
                        },
                    .check =
                        [&](const platform::CrashPoint& point) {
                          SCOPED_TRACE(point.describe());
                          archivers.watchFor(nullptr);
                          if (point != 0) ++crashes;
                          // The next run, which converts nothing.
                          run.files().forgetCachedNames();
                          forgetDeadRunsLogs();
                          ASSERT_EQ(run.runWords({run.configPath(), "NOTHING"}, run.files(), plain), 0);
                          const auto records = test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", 1));
                          const auto index = test::readRecords<FileIndexRecord>(board.fdbFile("IDX", 1));
                          ASSERT_EQ(records.size(), 1u);
                          ASSERT_EQ(index.size(), 1u);
                          const std::string listed = records[0].name.text();
                          EXPECT_EQ(index[0].name.text(), listed);
                          if (point == 0) {
                            EXPECT_EQ(listed, "FOO.ARJ");
                          }
                          EXPECT_TRUE(listed == "FOO.ZIP" || listed == "FOO.ARJ") << listed;
                          EXPECT_EQ(namesIn(area), std::set<std::string>{listed})
                              << "leftovers beside " << listed;
                          // The old archive stays as it was; a new one is tried with arj.
                          if (listed == "FOO.ZIP") {
                            EXPECT_EQ(test::readFileBytes(area / listed), zip) << "FOO.ZIP changed";
                          } else {
                            EXPECT_TRUE(readable(area / listed)) << listed << " cannot be read";
                          }
                          if (listed == "FOO.ARJ") {
                            EXPECT_EQ(records[0].size, fs::file_size(area / listed));
                          }
                          for (const auto& name : namesIn(headers))
                            EXPECT_EQ(fs::path(name).extension(), ".HDR") << name;
                          // And a later REARC converts what is still to be converted.
                          if (listed == "FOO.ZIP" && crashes % 7 == 1) {
                            ASSERT_EQ(run.runWords({run.configPath(), "REARC"}, run.files(), plain), 0);
                            const auto after = test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", 1));
                            ASSERT_EQ(after.size(), 1u);
                            EXPECT_EQ(after[0].name.text(), "FOO.ARJ");
                            EXPECT_EQ(namesIn(area), std::set<std::string>{"FOO.ARJ"});
                          }
                        },
                    .limit = 3000,
                    .losses = {loss}});
  EXPECT_GT(crashes, 20);
  EXPECT_GT(operations, 10u);
}

INSTANTIATE_TEST_SUITE_P(EveryLoss, RearchiveCrash,
                         ::testing::Range<std::size_t>(0, platform::kEveryLoss.size()));

// What the journal holds is read back exactly, and bytes that are not a
// journal (names with a path, a missing line) are refused.
TEST(RearchiveJournal, ReadsBackWhatWasWrittenAndRefusesOtherBytes) {
  const auto journal = parseRearchiveJournal("7\r\nFOO.ZIP\r\nFOO.ARJ\r\n");
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->record, 7u);
  EXPECT_EQ(journal->oldName, "FOO.ZIP");
  EXPECT_EQ(journal->newName, "FOO.ARJ");
  for (const char* bad :
       {"", "7\r\nFOO.ZIP\r\n", "x\r\nFOO.ZIP\r\nFOO.ARJ\r\n", "7\r\n..\\X.ZIP\r\nFOO.ARJ\r\n",
        "7\r\nFOO.ZIP\r\nC:\\FOO.ARJ\r\n", "7\r\nFOO.ZIP\r\nFOO.ZIP\r\n", "7\r\nFOO.ZIP\r\nFOO.ARJ\r\nmore"})
    EXPECT_FALSE(parseRearchiveJournal(bad)) << bad;
}

}  // namespace
}  // namespace korva::filedb
