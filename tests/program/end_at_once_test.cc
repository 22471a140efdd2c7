// A second termination request ends the run at once, in the middle of a
// task: in-process, the end of the process is the EndedAtOnce that the stop
// signal throws after the run's end has finished the activity log.
#include "korva/run/end_at_once.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text.h"
#include "platform/file_system_wrapper.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

using platform::DosResult;
using platform::File;
using platform::OpenMode;

// Asks for the end at once when the run creates or opens a file whose DOS
// path ends in `suffix` (in capitals).
class EndAtOnceAt final : public platform::FileSystemWrapper {
 public:
  EndAtOnceAt(BoardRun& run, std::string suffix)
      : FileSystemWrapper(run.files()), run_(run), suffix_(std::move(suffix)) {}

  DosResult<std::unique_ptr<File>> create(std::string_view path, OpenMode mode) override {
    check(path);
    return inner().create(path, mode);
  }
  DosResult<std::unique_ptr<File>> open(std::string_view path, OpenMode mode) override {
    check(path);
    return inner().open(path, mode);
  }

 private:
  void check(std::string_view path) {
    const std::string upper = upperCase(std::string(path));
    if (upper.size() >= suffix_.size() && upper.ends_with(suffix_))
      run_.stop().requestEndAtOnce(run_.files());
  }

  BoardRun& run_;
  std::string suffix_;
};

// The exit code of a run that ended at once, or -1 when it ended otherwise.
int endedAtOnceCode(BoardRun& r, const std::vector<std::string>& keywords, platform::FileSystem& files) {
  try {
    (void)r.run(keywords, &files);
  } catch (const platform::EndedAtOnce& ended) {
    return ended.exitCode;
  }
  return -1;
}

TEST(EndAtOnce, ARebuildIsAbandonedAndTheLogMergedWithTheLineSayingSo) {
  auto plan = Board::smallPlan();
  plan.markedPercent = 40;
  BoardRun r(plan);
  const std::string area1 = readFileText(r.board.fdbFile("HDR", 1));
  const std::string area2 = readFileText(r.board.fdbFile("HDR", 2));

  EndAtOnceAt endInArea2(r, "\\HDR\\FDB2.TMP");
  EXPECT_EQ(endedAtOnceCode(r, {"PACK", "ABC"}, endInArea2), platform::kEndedAtOnceExitCode);

  // Area 1 was packed, area 2 left as it was, and no later task ran.
  EXPECT_TRUE(readFileText(r.board.fdbFile("HDR", 1)) != area1);
  EXPECT_TRUE(readFileText(r.board.fdbFile("HDR", 2)) == area2);
  const auto log = r.korvaLogLines();
  ASSERT_GE(log.size(), 4u);
  EXPECT_TRUE(anyLineHas(log, "Configuration being used"));
  EXPECT_EQ(countLinesWith(log, std::string(run::kEndedAtOnceLine)), 1);
  EXPECT_FALSE(anyLineHas(log, "(PACK) File database packed"));
  EXPECT_FALSE(anyLineHas(log, "(ABC)"));
  EXPECT_FALSE(anyLineHas(log, "Run ended early"));
  // The line, then the end lines, as at a normal end.
  EXPECT_NE(log[log.size() - 3].find(run::kEndedAtOnceLine), std::string::npos) << log[log.size() - 3];
  EXPECT_NE(log[log.size() - 2].find("Down On"), std::string::npos);
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());

  // The next run (no stop requested) finds the board as a run that ended
  // there left it.
  BoardRun again(r.board);
  EXPECT_EQ(again.run({"PACK"}), 0);
  EXPECT_TRUE(readFileText(r.board.fdbFile("HDR", 2)) != area2);
  const auto next = again.korvaLogLines();
  EXPECT_EQ(countLinesWith(next, std::string(run::kEndedAtOnceLine)), 1);
  EXPECT_TRUE(anyLineHas(next, "(PACK) File database packed"));
  EXPECT_FALSE(anyLineHas(next, "interrupted run recovered"));
}

TEST(EndAtOnce, ALogIsMergedFromTheMomentItIsOpenAndNoneIsMadeBefore) {
  BoardRun r;
  EndAtOnceAt endAtConfiguration(r, "\\CONFIG.RA");
  EXPECT_EQ(endedAtOnceCode(r, {"PACK"}, endAtConfiguration), platform::kEndedAtOnceExitCode);
  // The log was open (CONFIG.RA is read after it is opened): merged.
  EXPECT_EQ(countLinesWith(r.korvaLogLines(), std::string(run::kEndedAtOnceLine)), 1);
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());

  BoardRun early;
  EndAtOnceAt endAtConfigurationFile(early, "\\KORVA.CFG");
  EXPECT_EQ(endedAtOnceCode(early, {"PACK"}, endAtConfigurationFile), platform::kEndedAtOnceExitCode);
  EXPECT_TRUE(early.korvaLog().empty());
  EXPECT_TRUE(early.rootFiles("logtemp.").empty());
}

TEST(EndAtOnce, TheEndIsSetOnlyWhileTheRunLives) {
  BoardRun r;
  EXPECT_FALSE(r.stop().atOnceEndSet());
  EndAtOnceAt probe(r, "\\NO-SUCH-FILE");
  ASSERT_EQ(r.run({"SWITCH"}, &probe), 0);
  EXPECT_FALSE(r.stop().atOnceEndSet());
}

}  // namespace
}  // namespace korva::test
