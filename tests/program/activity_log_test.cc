#include "korva/run/activity_log.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "korva/run/error_report.h"
#include "korva/run/run_context.h"
#include "platform/file_system_wrapper.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

TEST(LogLineForm, BothFormsOfTheConfigRaByte) {
  const DateTime t{1997, 1, 5, 14, 3, 9, 0, 0};
  EXPECT_EQ(run::formatLogLine(0, t, "(PACK) File database packed"),
            "> 5-Jan 14:03:09 KORVA (PACK) File database packed");
  EXPECT_EQ(run::formatLogLine(1, t, "(PACK) File database packed"),
            "> 14:03:09 (PACK) File database packed");
  EXPECT_EQ(run::formatLogLine(0xFF, t, "x"), "> 14:03:09 x");
  const DateTime december{2005, 12, 31, 0, 0, 0, 0, 6};
  EXPECT_EQ(run::formatLogLine(0, december, ""), "> 31-Dec 00:00:00 KORVA ");
}

TEST(ActivityLog, ShortFormFromConfigRaReachesTheLog) {
  auto spec = Board::smallPlan();
  spec.logStyle = 1;
  BoardRun r(spec);
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_TRUE(anyLineHas(r.korvaLogLines(), "> 14:03:09 Operating System: Linux 6.1.0-test"));
  EXPECT_FALSE(anyLineHas(r.korvaLogLines(), "KORVA Operating System"));
}

TEST(ActivityLog, MissingLogFileIsCreatedWithHeaderThenTheWholeRun) {
  BoardRun r;
  ASSERT_FALSE(r.hostExists(r.board.generated().korvaLog));
  EXPECT_EQ(r.run({"nothing"}), 0);
  const auto log = r.korvaLogLines();
  ASSERT_GE(log.size(), 7u);
  EXPECT_EQ(log[0], centreText("Korva Toolkit 2.10 LogFile Created On 01-05-97"));
  EXPECT_EQ(log[1], "");
  EXPECT_EQ(log[2], "* Korva Toolkit 2.10 22-Apr-93 Active On 01-05-97 At 14:03:09");
  // The command line text ends with a blank: two blanks before the stars.
  EXPECT_EQ(log[3], centreText("**** Configuration being used: C:\\RA\\KORVA\\KORVA.CFG NOTHING  ****"));
  EXPECT_EQ(log[4], "> 5-Jan 14:03:09 KORVA Operating System: Linux 6.1.0-test");
  EXPECT_EQ(log[log.size() - 2], "* Korva Toolkit 2.10 22-Apr-93 Down On 01-05-97 At 14:03:09");
  EXPECT_EQ(log.back(), "");
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());
}

TEST(ActivityLog, ExistingLogFileKeepsItsLinesAndGetsTheRunAppended) {
  BoardRun r;
  writeFileText(r.hostPath(r.board.generated().korvaLog), "older line one\r\nolder line two\r\n");
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  const auto log = r.korvaLogLines();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "older line one");
  EXPECT_EQ(log[1], "older line two");
  EXPECT_EQ(log[2], "* Korva Toolkit 2.10 22-Apr-93 Active On 01-05-97 At 14:03:09");
  EXPECT_EQ(countLinesWith(log, "LogFile Created On"), 0);
  // A second run appends again; nothing of the first is lost.
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_EQ(countLinesWith(r.korvaLogLines(), "Active On 01-05-97"), 2);
  EXPECT_EQ(r.korvaLogLines()[0], "older line one");
}

TEST(ActivityLog, LongLinesAreCutTo255WhenMerged) {
  BoardRun r;
  const std::string longWord(300, 'Q');
  EXPECT_EQ(r.run({longWord}), 0);
  for (const auto& line : r.korvaLogLines()) EXPECT_LE(line.size(), 255u);
  EXPECT_TRUE(anyLineHas(r.korvaLogLines(), std::string(200, 'Q')));
}

TEST(ActivityLog, LeftoverLogOfADeadRunIsMergedAfterALineSayingSo) {
  BoardRun r;
  writeFileText(r.board.hostRoot() / "logtemp.77",
                "* Korva Toolkit 2.10 22-Apr-93 Active On 01-04-97 At 23:00:00\r\n> 4-Jan 23:00:01 KORVA "
                "lost line\r\n");
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  const auto log = r.korvaLogLines();
  std::size_t recovered = log.size(), lost = log.size(), active = log.size();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].find("! Activity log of an interrupted run recovered from C:\\logtemp.77") !=
        std::string::npos)
      recovered = i;
    if (log[i] == "> 4-Jan 23:00:01 KORVA lost line") lost = i;
    if (log[i] == "* Korva Toolkit 2.10 22-Apr-93 Active On 01-05-97 At 14:03:09") active = i;
  }
  ASSERT_LT(recovered, log.size());
  ASSERT_LT(lost, log.size());
  EXPECT_LT(recovered, lost);
  EXPECT_LT(lost, active);  // the old run's lines come before this run's
  EXPECT_FALSE(std::filesystem::exists(r.board.hostRoot() / "logtemp.77"));
}

TEST(ActivityLog, TemporaryLogOfALiveCopyIsLeftAlone) {
  BoardRun r;
  writeFileText(r.board.hostRoot() / "logtemp.55", "> 5-Jan 14:00:00 KORVA other copy\r\n");
  // The other copy holds its log open under the sharing protocol.
  auto held = std::move(r.files().open("C:\\logtemp.55")).orThrow("test:step");
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_TRUE(std::filesystem::exists(r.board.hostRoot() / "logtemp.55"));
  EXPECT_EQ(readFileText(r.board.hostRoot() / "logtemp.55"), "> 5-Jan 14:00:00 KORVA other copy\r\n");
  EXPECT_FALSE(anyLineHas(r.korvaLogLines(), "other copy"));
  held.reset();
  // Once that copy is gone, the next run merges it.
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_TRUE(anyLineHas(r.korvaLogLines(), "other copy"));
  EXPECT_FALSE(std::filesystem::exists(r.board.hostRoot() / "logtemp.55"));
}

// While the run merges its own temporary log into korvaLogFile and removes
// it, a copy that starts at that moment probes the file under the sharing
// protocol; it must find it still held, or it would take it for the log of
// a dead run and merge the same lines a second time.
class ProbeBeforeRemoval : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  platform::DosStatus remove(std::string_view path) override {
    if (upperCase(path).find("\\LOGTEMP.") != std::string::npos) {
      auto probe = inner().open(path, {platform::Access::kRead, platform::Share::kCompatibility});
      probes.push_back(probe.ok() ? "free" : "held");
    }
    return FileSystemWrapper::remove(path);
  }
  std::vector<std::string> probes;
};

TEST(ActivityLog, OwnLogStaysHeldUntilItIsMergedAndRemoved) {
  BoardRun r;
  ProbeBeforeRemoval files(r.files());
  EXPECT_EQ(r.runWords({r.configPath(), "NOTHING"}, files), 0);
  EXPECT_EQ(files.probes, std::vector<std::string>{"held"});
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());
  EXPECT_EQ(countLinesWith(r.korvaLogLines(), "Active On 01-05-97 At 14:03:09"), 1);
}

TEST(ActivityLog, LeftoverLogStaysClaimedUntilItIsMergedAndRemoved) {
  BoardRun r;
  writeFileText(r.board.hostRoot() / "logtemp.77", "> 4-Jan 23:00:00 KORVA dead run's line\r\n");
  ProbeBeforeRemoval files(r.files());
  EXPECT_EQ(r.runWords({r.configPath(), "NOTHING"}, files), 0);
  // The leftover at start, then the run's own log at its end.
  EXPECT_EQ(files.probes, (std::vector<std::string>{"held", "held"}));
  const auto log = r.korvaLogLines();
  EXPECT_EQ(countLinesWith(log, "dead run's line"), 1);
  EXPECT_TRUE(anyLineHas(log, "! Activity log of an interrupted run recovered from C:\\logtemp.77"));
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());
}

// Another copy of korva that ends at the same moment and wants to append
// its own lines to korvaLogFile: it may only do so while it holds the merge
// lock.  The wrapper lets it try just before the run writes its first bytes
// into korvaLogFile.
class CopyEndingMeanwhile : public platform::FileSystemWrapper {
 public:
  explicit CopyEndingMeanwhile(platform::FileSystem& inner,
                               std::string sharedFile = "C:\\RA\\KORVA\\KORVA.LOG")
      : FileSystemWrapper(inner), kLog(std::move(sharedFile)) {}

  class LogFile : public platform::FileWrapper {
   public:
    LogFile(std::unique_ptr<platform::File> inner, CopyEndingMeanwhile& owner)
        : FileWrapper(std::move(inner)), owner_(owner) {}
    platform::DosStatus write(std::span<const std::uint8_t> buf) override {
      if (!owner_.tried) owner_.otherCopyAppends();
      return FileWrapper::write(buf);
    }

   private:
    CopyEndingMeanwhile& owner_;
  };

  platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                            platform::OpenMode mode) override {
    auto file = FileSystemWrapper::open(path, mode);
    if (file && upperCase(path) == kLog)
      return std::unique_ptr<platform::File>(std::make_unique<LogFile>(std::move(*file), *this));
    return file;
  }

  void otherCopyAppends() {
    tried = true;
    auto other = std::move(inner().open(kLog)).orThrow("test:step");
    if (!other->lockRegion(run::kAppendTurnLockOffset, 1)) return;  // it waits its turn
    appended = true;
    const std::string line = "> 5-Jan 14:03:09 KORVA (OTHER) line of another copy\r\n";
    (void)other->seek(std::move(other->size()).orThrow("test:step"));
    (void)other->write(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  }

  const std::string kLog;
  bool tried = false;
  bool appended = false;
};

TEST(ActivityLog, CopiesEndingTogetherAppendToTheLogFileInTurn) {
  BoardRun r;
  ASSERT_EQ(r.run({"NOTHING"}), 0);
  const std::string before = r.korvaLog();
  CopyEndingMeanwhile files(r.files());
  EXPECT_EQ(r.runWords({r.configPath(), "NOTHING"}, files), 0);
  ASSERT_TRUE(files.tried);
  EXPECT_FALSE(files.appended) << "another copy appended while this run was merging";
  // Whatever the other copy did, the run's lines follow the old ones whole.
  const std::string after = r.korvaLog();
  ASSERT_EQ(after.rfind(before, 0), 0u);
  const auto added = textLines(after.substr(before.size()));
  ASSERT_GE(added.size(), 4u);
  EXPECT_EQ(added.front(), "* Korva Toolkit 2.10 22-Apr-93 Active On 01-05-97 At 14:03:09");
  EXPECT_EQ(countLinesWith(added, "Down On 01-05-97 At 14:03:09"), 1);
  if (files.appended) {
    EXPECT_TRUE(anyLineHas(added, "(OTHER) line of another copy"));
  }
}

TEST(ActivityLog, CopiesFailingTogetherAppendTheirReportsInTurn) {
  BoardRun r;
  writeFileText(r.board.hostRoot() / "KORVA.ERR", "\r\nAn earlier report\r\n");
  CopyEndingMeanwhile files(r.files(), "C:\\KORVA.ERR");
  auto p = r.platform(files);
  run::RunContext ctx(p);
  ctx.startDirectory = "C:\\";
  EXPECT_EQ(run::reportRuntimeError(ctx, platform::dos::kDiskWrite, "NIL"), 3);
  ASSERT_TRUE(files.tried);
  EXPECT_FALSE(files.appended) << "another copy appended while this report was written";
  const std::string report = readFileText(r.board.hostRoot() / "KORVA.ERR");
  EXPECT_EQ(
      report.rfind(
          "\r\nAn earlier report\r\n\r\nAt 14:03:09 On 01-05-97 KORVA 2.10 Encountered an I/O Error\r\n", 0),
      0u)
      << report;
}

TEST(ActivityLog, EmptyLogFileGetsItsHeaderLineFirst) {
  BoardRun r;
  writeFileText(r.hostPath(r.board.generated().korvaLog), "");
  ASSERT_EQ(r.run({"NOTHING"}), 0);
  const auto log = r.korvaLogLines();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], centreText("Korva Toolkit 2.10 LogFile Created On 01-05-97"));
  EXPECT_EQ(log[1], "");
  EXPECT_EQ(log[2], "* Korva Toolkit 2.10 22-Apr-93 Active On 01-05-97 At 14:03:09");
}

// The copy that owned a temporary log merges and removes it while this run's
// claim waits out the sharing retries: the claim then succeeds on a file
// that is no longer there, whose lines are already in korvaLogFile.
class OwnerMergesWhileClaimWaits : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                            platform::OpenMode mode) override {
    auto file = FileSystemWrapper::open(path, mode);
    if (file && mode.share == platform::Share::kCompatibility && upperCase(path) == "C:\\LOGTEMP.88") {
      (void)inner().remove(path);
      ownerRemoved = true;
    }
    return file;
  }
  bool ownerRemoved = false;
};

TEST(ActivityLog, LeftoverRemovedByItsOwnerMeanwhileIsNotMergedAgain) {
  BoardRun r;
  writeFileText(r.board.hostRoot() / "logtemp.88", "> 5-Jan 14:00:00 KORVA already merged by its owner\r\n");
  OwnerMergesWhileClaimWaits files(r.files());
  EXPECT_EQ(r.runWords({r.configPath(), "NOTHING"}, files), 0);
  ASSERT_TRUE(files.ownerRemoved);
  EXPECT_FALSE(anyLineHas(r.korvaLogLines(), "already merged by its owner"));
  EXPECT_FALSE(anyLineHas(r.korvaLogLines(), "recovered from C:\\logtemp.88"));
}

TEST(ActivityLog, CleanUpRemovesLeftoversButNotFilesHeldByALiveCopy) {
  BoardRun r;
  const auto sys = r.hostPath("C:\\RA\\KORVA");
  writeFileText(sys / "1234.FIL", "1\r\n");         // a dead run's list
  writeFileText(sys / "5678.FIL", "2\r\n");         // a live copy's list
  writeFileText(sys / "korva12.bat", "@echo\r\n");  // a dead run's batch file
  writeFileText(sys / "KEEP.TXT", "not ours\r\n");
  auto held = std::move(r.files().open("C:\\RA\\KORVA\\5678.FIL")).orThrow("test:step");
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_FALSE(std::filesystem::exists(sys / "1234.FIL"));
  EXPECT_FALSE(std::filesystem::exists(sys / "korva12.bat"));
  EXPECT_TRUE(std::filesystem::exists(sys / "5678.FIL"));
  EXPECT_TRUE(std::filesystem::exists(sys / "KEEP.TXT"));
  // This run's own list is gone too.
  int lists = 0;
  for (const auto& e : std::filesystem::directory_iterator(sys))
    if (e.path().extension() == ".FIL") ++lists;
  EXPECT_EQ(lists, 1);
}

TEST(ActivityLog, TerminationRequestSkipsTheTasksAndEndsNormally) {
  BoardRun r;
  r.stop().request();
  EXPECT_EQ(r.run({"SWITCH", "SWITCH"}), 0);
  EXPECT_FALSE(anyLineHas(r.korvaLogLines(), "(SWITCH)"));
  EXPECT_TRUE(anyLineHas(r.korvaLogLines(), "Down On 01-05-97"));
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());
  EXPECT_TRUE(anyLineHas(r.korvaLogLines(), "! Run ended early on a termination request"));
}

}  // namespace
}  // namespace korva::test

namespace korva::test {
namespace {

TEST(ActivityLog, UnwritableLogFileNeverCostsTheLinesOfARun) {
  BoardRun r;
  r.editConfiguration(
      [](ConfigurationHeader&, ConfigurationRecord& c) { c.korvaLogFile.assign("C:\\NODIR\\KORVA.LOG"); });
  writeFileText(r.board.hostRoot() / "logtemp.77", "> 4-Jan 23:00:01 KORVA lost line\r\n");
  // The tasks still run; the merge at the end fails through the error report.
  EXPECT_EQ(r.run({"SWITCH"}), 3);
  EXPECT_NE(readFileText(r.board.hostRoot() / "KORVA.ERR").find("Error Code     : 3\r\n"), std::string::npos);
  const auto left = r.rootFiles("logtemp.");
  ASSERT_EQ(left.size(), 2u);
  std::string ours;
  for (const auto& name : left)
    if (name != "logtemp.77") ours = readFileText(r.board.hostRoot() / name);
  EXPECT_NE(ours.find("! (SWITCH) Error opening C:\\RA\\KORVA\\MENSCR.CTL - Error code 2"), std::string::npos)
      << ours;

  // With the log file's directory there, the next run merges both.
  std::filesystem::create_directories(r.board.hostRoot() / "NODIR");
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  const std::string merged = readFileText(r.board.hostRoot() / "NODIR" / "KORVA.LOG");
  EXPECT_NE(merged.find("lost line"), std::string::npos);
  EXPECT_NE(merged.find("! (SWITCH) Error opening C:\\RA\\KORVA\\MENSCR.CTL - Error code 2"),
            std::string::npos);
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());
}

}  // namespace
}  // namespace korva::test
