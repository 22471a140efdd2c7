// Two copies of korva starting together after a run died in an area's
// switch: the second copy finishes the recovery while the first is at any
// step of its own, and the first must neither fail nor undo anything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "area_fixture.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/file_header_record.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/file_system_wrapper.h"
#include "support/board_run.h"

namespace korva::filedb {
namespace {

using radata::FileHeaderRecord;

constexpr const char* kFileBase = "C:\\RA\\FDB\\";

struct DiesAtRename : platform::FileSystemWrapper {
  using FileSystemWrapper::FileSystemWrapper;
  int renames = 0;
  int dieAt = 1;
  platform::DosStatus rename(std::string_view from, std::string_view to) override {
    if (++renames == dieAt) throw platform::SimulatedCrash(renames, "rename " + std::string(from));
    return inner().rename(from, to);
  }
};

// Runs the other copy's whole recovery right before the first copy's
// operation number `at` (opens, renames and removes counted).
struct OtherCopyRecovers : platform::FileSystemWrapper {
  OtherCopyRecovers(platform::FileSystem& inner, int at) : FileSystemWrapper(inner), at_(at) {}
  std::vector<std::string> otherLog;

  platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                            platform::OpenMode mode) override {
    step();
    return inner().open(path, mode);
  }
  platform::DosStatus rename(std::string_view from, std::string_view to) override {
    step();
    return inner().rename(from, to);
  }
  platform::DosStatus remove(std::string_view path) override {
    step();
    return inner().remove(path);
  }

 private:
  void step() {
    if (++count_ != at_) return;
    radata::recoverInterruptedRebuilds(inner(), kFileBase,
                                       [this](std::string_view line) { otherLog.emplace_back(line); });
  }
  int at_;
  int count_ = 0;
};

// Leaves area 2 with a whole journal and its index already switched.
void dieInTheSwitch(test::BoardRun& run) {
  DiesAtRename dying(run.files());
  dying.dieAt = 2;
  auto hold = radata::AreaHold::take(dying, kFileBase, 2);
  ASSERT_TRUE(hold);
  radata::AreaRebuild rebuild(dying, kFileBase, 2, radata::AreaRebuild::Descriptions::kKept,
                              radata::IndexRule::kAlways, *hold);
  FileHeaderRecord only;
  only.name.assign("ONLY.ZIP");
  rebuild.addRecord(only);
  EXPECT_THROW(rebuild.commit(), platform::SimulatedCrash);
}

TEST(Recovery, ASecondCopyRecoveringMeanwhileLeavesTheFirstNothingToFail) {
  for (int at = 1; at <= 6; ++at) {
    SCOPED_TRACE("other copy before operation " + std::to_string(at));
    auto s = test::Board::smallPlan();
    s.areas = 2;
    test::Board board(s);
    test::BoardRun run(board, board.plan().today);
    dieInTheSwitch(run);
    OtherCopyRecovers racing(run.files(), at);
    std::vector<std::string> log;
    EXPECT_NO_THROW(radata::recoverInterruptedRebuilds(
        racing, kFileBase, [&](std::string_view line) { log.emplace_back(line); }));
    const auto headers = test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", 2));
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].name.text(), "ONLY.ZIP");
    EXPECT_EQ(test::readFileBytes(board.fdbFile("IDX", 2)).size(), 41u);
    EXPECT_FALSE(std::filesystem::exists(board.host("C:\\RA\\FDB\\HDR\\FDB2.JNL")));
    EXPECT_FALSE(std::filesystem::exists(board.host("C:\\RA\\FDB\\HDR\\FDB2.TMP")));
    // Between them the two copies said once at least that the switch was finished.
    log.insert(log.end(), racing.otherLog.begin(), racing.otherLog.end());
    EXPECT_THAT(log, ::testing::Contains(::testing::HasSubstr(
                         "! Area #2: interrupted file database rebuild completed, new files put in place")));
  }
}

}  // namespace
}  // namespace korva::filedb
