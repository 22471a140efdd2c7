// XDAYS and XDAYSDL dying anywhere, by a kill or a power loss: no file that
// was listed is lost, and no entry whose file is gone is left unmarked.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "korva/radata/file_header_record.h"
#include "platform/fault_injecting_file_system.h"
#include "support/board_run.h"

namespace korva::filedb {
namespace {

using radata::FileHeaderRecord;

// Ages two of three listed files past a 30-day limit, runs the keyword under test and stops it at
// one crash point after another, then reads the disk as the dead run left it. The state is rebuilt
// from scratch for every point, so no point inherits damage from another. The checks compare whole
// file contents in the area and in the storage directory with the attributes in the header
// records. A second test gives a normal start a dead run's leftover directory and expects it to be
// removed and logged.
constexpr const char* kFileBase = "C:\\RA\\FDB\\";
// Ends in a backslash because file names are appended to it directly.
constexpr const char* kArea = "C:\\FILES\\AREA1\\";

using testing::daysAgo;

// One keyword together with the setting that decides whether an aged file is moved to the storage
// directory or deleted.
struct AgedCase {
  const char* keyword;
  bool move;
};

class AgedFilesPowerLoss : public ::testing::TestWithParam<AgedCase> {};

TEST_P(AgedFilesPowerLoss, NoListedFileIsLostAndNoGoneFileStaysUnmarked) {
  const AgedCase c = GetParam();
  auto plan = test::Board::smallPlan();
  plan.areas = 1;
  plan.filesPerArea = 0;
  test::Board board(plan);
  test::BoardRun run(board, board.plan().today);
  // Both limits are 30 days, so the files dated 40 and 50 days ago are due and the one dated 2
  // days ago is not, whichever of the two limits the keyword uses.
  run.editConfiguration([&](ConfigurationHeader&, ConfigurationRecord& r) {
    r.killDays = 30;
    r.killDaysNoDownload = 30;
    r.moveInsteadOfKill = c.move ? kYes : kNo;
  });
  const std::vector<std::string> old = {"OLD1.ZIP", "OLD2.ZIP"};
  const std::string storage = run.board.generated().tempDirectory;
  // The name is part of the bytes, so a file that is cut short or holds another file's data fails
  // the comparison. OLD1.ZIP, for example, has 13 + 8 + 3000 = 3021 bytes.
  const auto content = [](const std::string& name) {
    return "the bytes of " + name + std::string(3000, 'x');
  };
  const auto prepare = [&] {
    // A fresh storage directory: a killed copy leaves its temporary there.
    std::filesystem::remove_all(board.host(storage));
    std::filesystem::create_directories(board.host(storage));
    testing::writeAreaDatabase(board.hostRoot(), kFileBase, 1,
                               {{"OLD1.ZIP", "old", 0, 0, daysAgo(40)},
                                {"NEW.ZIP", "new", 0, 0, daysAgo(2)},
                                {"OLD2.ZIP", "old", 0, 0, daysAgo(50)}});
    for (const auto& name : old) {
      test::writeFileText(board.host(kArea + name), content(name));
      std::filesystem::remove(board.host(storage + name));
    }
    test::writeFileText(board.host(std::string(kArea) + "NEW.ZIP"), content("NEW.ZIP"));
  };
  // Existing is not enough: a half-written copy counts as absent here.
  const auto whole = [&](const std::string& dos, const std::string& name) {
    const auto host = board.host(dos);
    return std::filesystem::exists(host) && test::readFileText(host) == content(name);
  };

  int crashes = 0;
  (void)platform::sweepCrashPoints(
      run.files(), {.prepare = prepare,
                    .run =
                        [&](platform::FileSystem& files) {
                          (void)run.runWords({run.configPath(), c.keyword}, files);
                          // The run may end normally although its file system has already crashed,
                          // so the crash is raised again here for the sweep to see. The cast to a
                          // reference throws if the sweep hands over another kind of file system.
                          if (dynamic_cast<platform::FaultInjectingFileSystem&>(files).crashed())
                            throw platform::SimulatedCrash(0, "korva ended after the crash");
                        },
                    .check =
                        [&](const platform::CrashPoint& point) {
                          SCOPED_TRACE(point.describe());
                          if (point != 0) ++crashes;
                          // Point 0 is the run without a crash, and only there must the work be
                          // complete: both old files gone from the area, and whole in storage
                          // exactly when the case moves them.
                          if (point == 0) {
                            for (const auto& name : old) {
                              EXPECT_EQ(whole(storage + name, name), c.move) << name;
                              EXPECT_FALSE(std::filesystem::exists(board.host(kArea + name))) << name;
                            }
                          }
                          const auto records = test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", 1));
                          // No entry may vanish at any crash point, in the kill case either. A
                          // failure here leaves only this check, and the sweep goes on.
                          ASSERT_EQ(records.size(), 3u);
                          for (const auto& record : records) {
                            const std::string name = record.name.text();
                            const bool inArea = whole(kArea + name, name);
                            const bool inStorage = whole(storage + name, name);
                            if (name == "NEW.ZIP") {
                              EXPECT_TRUE(inArea);
                              continue;
                            }
                            // A killed file may rightly be gone from both places, so only a move
                            // promises that one whole copy survives.
                            if (c.move) {
                              EXPECT_TRUE(inArea || inStorage) << name << " is lost";
                            }
                            // An entry whose file has left the area is marked offline.
                            if (!std::filesystem::exists(board.host(kArea + name))) {
                              EXPECT_NE(record.attributes & FileHeaderRecord::kOffline, 0)
                                  << name << " gone but not marked";
                            }
                          }
                        },
                    .limit = 2000});
  // Keeps the test from passing on a sweep that hardly crashed anything.
  EXPECT_GT(crashes, 10);
}

INSTANTIATE_TEST_SUITE_P(MoveAndKill, AgedFilesPowerLoss,
                         ::testing::Values(AgedCase{"XDAYS", true}, AgedCase{"XDAYS", false},
                                           AgedCase{"XDAYSDL", true}),
                         [](const auto& info) {
                           return std::string(info.param.keyword) + (info.param.move ? "Move" : "Kill");
                         });

// A run killed while an archive was unpacked leaves its private directory in
// the work directory; the next run removes it and says so.
TEST(WorkDirectories, AKilledRunsPrivateDirectoryIsRemovedAtTheNextStart) {
  test::BoardRun run;
  const std::string work = run.board.generated().workDirectory;
  const auto left = run.hostPath(work + "K0420001");
  test::writeFileText(left / "GAME.EXE", "unpacked by a dead run");
  // Set after GAME.EXE is written, because creating a file inside would renew the directory's own
  // time.
  std::filesystem::last_write_time(left,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  ASSERT_EQ(run.run({"NOTHING"}), 0);
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_FALSE(
      run.logLinesWith("! Work directory of an interrupted run removed - " + work + "K0420001").empty());
}

}  // namespace
}  // namespace korva::filedb
