// SWITCH on a generated board with MENSCR.CTL groups and a scripted random
// source.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "korva/program/run.h"
#include "platform/fault_injecting_file_system.h"
#include "support/board_run.h"
#include "support/file_bytes.h"

namespace korva::external {
namespace {

using test::BoardRun;

constexpr const char* kText = "C:\\RA\\TXTFILES\\";

// For example, screen(2) is C:\RA\TXTFILES\SCR2.ANS.
std::string screen(int n) { return std::string(kText) + "SCR" + std::to_string(n) + ".ANS"; }

// Answers each draw from the script of its range, so that the picks of the
// groups do not depend on what start-up draws; a range without a script
// gives 0 and is noted.
class PicksByRange final : public platform::Random {
 public:
  // Keyed by the range asked for. The values of a range are handed out from the front and used up,
  // so a second run needs the script filled again.
  std::map<std::uint32_t, std::vector<std::uint32_t>> script;
  std::vector<std::uint32_t> unscripted;
  // Does nothing, so that seeding at start-up cannot disturb the script.
  void seed(std::uint32_t) override {}
  // A scripted value is returned without a check against the range, so a script must keep its
  // values below its key.
  std::uint32_t next(std::uint32_t range) override {
    // Looking up an unknown range adds an empty list for it, so a missing script and a used-up one
    // take the same branch.
    auto& values = script[range];
    if (values.empty()) {
      unscripted.push_back(range);
      return 0;
    }
    const std::uint32_t v = values.front();
    values.erase(values.begin());
    return v;
  }
};

// A generated board with numbered screens and a scripted random source. A test writes the control
// file with control(), runs the task with runSwitch() and reads the targets with contentOf().
// Since each screen's text holds its number, a target's contents tell which candidate was copied.
struct SwitchBoard {
  using Picks = std::map<std::uint32_t, std::vector<std::uint32_t>>;
  explicit SwitchBoard(Picks picks) {
    random.script = std::move(picks);
    // Seventy screens are enough for a group beyond the limit of fifty candidates and for a screen
    // of its own for the group behind it.
    for (int n = 1; n <= 70; ++n) test::writeFileText(run.hostPath(screen(n)), "screen " + std::to_string(n));
  }
  void control(const std::string& text) {
    test::writeFileText(run.hostPath(run.board.generated().systemPath + "MENSCR.CTL"), text);
  }
  std::string contentOf(const std::string& dos) { return test::readFileText(run.hostPath(dos)); }
  int runSwitch() { return runSwitch(run.files()); }
  // Takes the file system as a parameter so that the crash sweep can put its fault-injecting one
  // in place. The rest comes from the board's run, except the random source, which is the scripted
  // one.
  int runSwitch(platform::FileSystem& files) {
    platform::Platform p{files,           run.console(), run.clock(), random, run.environment(),
                         run.processes(), run.stop()};
    return program::runKorva(p, test::boardRunTasks(), {run.configPath(), "SWITCH"});
  }
  BoardRun run;
  PicksByRange random;
};

// Builds one group of MENSCR.CTL: a line with "-" and the target, then one candidate per line. It
// writes no closing "-" line; the caller adds that after the last group.
std::string group(const std::string& target, int first, int last) {
  std::string text = "-" + target + "\r\n";
  for (int n = first; n <= last; ++n) text += screen(n) + "\r\n";
  return text;
}

TEST(Switch, EachGroupCopiesTheCandidateDrawnOverItsTarget) {
  // Draws count from 0, so 1 out of 3 picks the second candidate, screen 2. The one-candidate
  // group has no script, and the 0 it would get is its only candidate.
  SwitchBoard b(SwitchBoard::Picks{{3, {1}}});
  const std::string welcome = std::string(kText) + "WELCOME.ANS";
  const std::string menu = "C:\\RA\\MENUS\\MAIN.MNU";
  std::filesystem::create_directories(b.run.hostPath("C:\\RA\\MENUS"));
  // The line in front of the first "-" belongs to no group and must be passed over.
  b.control("stray line before the first group\r\n" + group(welcome, 1, 3) + group(menu, 4, 4) + "-\r\n");
  ASSERT_EQ(b.runSwitch(), 0);
  EXPECT_EQ(b.contentOf(welcome), "screen 2");
  EXPECT_EQ(b.contentOf(menu), "screen 4");
  EXPECT_EQ(b.contentOf(screen(2)), "screen 2");  // the source stays
  const auto log = b.run.korvaLogLines();
  EXPECT_TRUE(test::anyLineHas(log, "(SWITCH) Random Textfiles/Menus Picked And Copied"));
  EXPECT_TRUE(test::anyLineHas(b.run.console().lines(), "Copying " + screen(2) + " ----> " + welcome));
}

TEST(Switch, OnlyTheFirstFiftyCandidatesTakePartAndTheLinesBehindThemAreSkipped) {
  // The script is for a range of 50 although the group lists 60 candidates. Its value 49 is the
  // highest possible draw and must give screen 50.
  SwitchBoard b(SwitchBoard::Picks{{50, {49}}});
  const std::string first = std::string(kText) + "FIRST.ANS";
  const std::string second = std::string(kText) + "SECOND.ANS";
  // Screens 51 to 60 have to be read past to reach the next "-" line; otherwise the second group
  // would be lost.
  b.control(group(first, 1, 60) + group(second, 70, 70) + "-\r\n");
  ASSERT_EQ(b.runSwitch(), 0);
  EXPECT_EQ(b.contentOf(first), "screen 50");
  EXPECT_EQ(b.contentOf(second), "screen 70");
  // Start-up may draw from ranges of its own, so the list need not be empty; only a draw from 60
  // is ruled out.
  for (std::uint32_t range : b.random.unscripted) EXPECT_NE(range, 60u) << "the pick saw all 60 lines";
}

TEST(Switch, AGroupWithoutCandidatesIsSkippedAndTheNextOneHandled) {
  SwitchBoard b(SwitchBoard::Picks{{1, {0}}});
  const std::string empty = std::string(kText) + "EMPTY.ANS";
  const std::string next = std::string(kText) + "NEXT.ANS";
  // Two "-" lines in a row make the first group empty.
  b.control("-" + empty + "\r\n" + group(next, 9, 9) + "-\r\n");
  ASSERT_EQ(b.runSwitch(), 0);
  EXPECT_FALSE(std::filesystem::exists(b.run.hostPath(empty)));
  EXPECT_EQ(b.contentOf(next), "screen 9");
  const auto log = b.run.korvaLogLines();
  EXPECT_TRUE(test::anyLineHas(log, "! (SWITCH) No candidates for " + empty));
  EXPECT_TRUE(test::anyLineHas(log, "(SWITCH) Random Textfiles/Menus Picked And Copied"));
}

TEST(Switch, ACandidateThatIsMissingEndsTheTaskBeforeLaterGroups) {
  // There is one draw for each of the two groups, so the second group would have its value if the
  // task went on to it.
  SwitchBoard b(SwitchBoard::Picks{{1, {0, 0}}});
  const std::string gone = std::string(kText) + "GONE.ANS";
  const std::string later = std::string(kText) + "LATER.ANS";
  // GONE.ANS is never created and is the only candidate of its group, so the draw must hit it.
  b.control("-" + std::string(kText) + "X.ANS\r\n" + gone + "\r\n" + group(later, 1, 1) + "-\r\n");
  ASSERT_EQ(b.runSwitch(), 0);
  const auto log = b.run.korvaLogLines();
  EXPECT_TRUE(test::anyLineHas(log, "! (SWITCH) Error: Could not locate " + gone));
  // The closing message is missing when the task stops early, which sets this case apart from the
  // skipped empty group above.
  EXPECT_FALSE(test::anyLineHas(log, "Picked And Copied"));
  EXPECT_FALSE(std::filesystem::exists(b.run.hostPath(later)));
}

TEST(Switch, AControlFileWithoutItsTerminatorGetsOneAtStartSoItsLastGroupIsHandled) {
  SwitchBoard b(SwitchBoard::Picks{{1, {0}}});
  const std::string target = std::string(kText) + "LAST.ANS";
  // The blank and the indented line come first and the closing "-" is left out, so the file needs
  // repair at both ends.
  b.control("\r\n  indented line\r\n" + group(target, 3, 3));
  ASSERT_EQ(b.runSwitch(), 0);
  EXPECT_EQ(b.contentOf(target), "screen 3");
  // The repair is written back to the control file: the two leading lines are gone and the
  // terminator is there.
  EXPECT_EQ(b.contentOf(b.run.board.generated().systemPath + "MENSCR.CTL"), group(target, 3, 3) + "-\r\n");
}

TEST(Switch, AMissingControlFileIsOneLogLine) {
  SwitchBoard b(SwitchBoard::Picks{});
  ASSERT_EQ(b.runSwitch(), 0);
  // Error code 2 is the DOS code for a file that was not found.
  EXPECT_TRUE(test::anyLineHas(b.run.korvaLogLines(),
                               "! (SWITCH) Error opening C:\\RA\\KORVA\\MENSCR.CTL - Error code 2"));
}

}  // namespace
}  // namespace korva::external

namespace korva::external {
namespace {

TEST(Switch, TheGroupsOfAGeneratedBoardAreSwitched) {
  auto spec = test::Board::smallPlan();
  spec.maintenanceFiles = true;
  test::BoardRun run(spec);
  ASSERT_EQ(run.run({"SWITCH"}), 0);
  const auto welcome = test::readFileText(run.hostPath("C:\\RA\\TXTFILES\\WELCOME.ANS"));
  // This run uses the board's own random source, so the pick is not known in advance and any of
  // the three candidates will do.
  bool fromACandidate = false;
  for (const char* c : {"WELC1.ANS", "WELC2.ANS", "WELC3.ANS"})
    fromACandidate |= welcome == test::readFileText(run.hostPath(std::string("C:\\RA\\TXTFILES\\") + c));
  EXPECT_TRUE(fromACandidate) << welcome;
  EXPECT_NE(test::readFileText(run.hostPath("C:\\RA\\MENUS\\MAIN.MNU")), "main menu\r\n");
  EXPECT_TRUE(test::anyLineHas(run.korvaLogLines(), "(SWITCH) Random Textfiles/Menus Picked And Copied"));
}

// A run that dies anywhere, by a kill or a power loss, leaves each target the
// old screen or the new one, whole, and the control file whole.
TEST(Switch, ADyingRunLeavesEveryTargetOldOrNewAndWhole) {
  // Left empty because prepare fills the script before each attempt.
  SwitchBoard b(SwitchBoard::Picks{});
  const std::string welcome = std::string(kText) + "WELCOME.ANS";
  const std::string control = group(welcome, 1, 3) + "-\r\n";
  // The old screen has 4033 characters and the picked one 4008, with different filler, so a
  // truncated or mixed target equals neither of them.
  const std::string oldScreen = "the welcome screen of yesterday, " + std::string(4000, 'w');
  for (int n = 1; n <= 3; ++n)
    test::writeFileText(b.run.hostPath(screen(n)), "screen " + std::to_string(n) + std::string(4000, 's'));
  int crashes = 0;
  (void)platform::sweepCrashPoints(
      b.run.files(),
      {.prepare =
           [&] {
             // A killed run leaves its temporaries (with the
             // scripted draws always under the same names):
             // each attempt starts without them.
             for (const auto& dir :
                  {b.run.hostPath(kText), b.run.hostPath(b.run.board.generated().systemPath),
                   b.run.board.hostRoot()})
               for (const auto& entry : std::filesystem::directory_iterator(dir)) {
                 const std::string name = entry.path().filename().string();
                 const bool temporary = name.rfind("KC", 0) == 0 || name.rfind("KDAT", 0) == 0 ||
                                        entry.path().extension() == ".FIL";
                 // Only regular files go; a directory whose name happens to match stays.
                 if (temporary && entry.is_regular_file()) std::filesystem::remove(entry.path());
               }
             b.control(control);
             test::writeFileText(b.run.hostPath(welcome), oldScreen);
             // Each attempt uses up its draw. Without a refill the next one would get 0 and copy
             // screen 1, which the check does not accept.
             b.random.script = {{3, {1}}};
           },
       .run =
           [&](platform::FileSystem& files) {
             (void)b.runSwitch(files);
             // The program may return normally after the simulated crash, so the crash is passed
             // on to the sweep as an exception.
             if (dynamic_cast<platform::FaultInjectingFileSystem&>(files).crashed())
               throw platform::SimulatedCrash(0, "korva ended after the crash");
           },
       .check =
           [&](const platform::CrashPoint& point) {
             SCOPED_TRACE(point.describe());
             if (point != 0) ++crashes;
             const std::string now = b.contentOf(welcome);
             const std::string picked = "screen 2" + std::string(4000, 's');
             // Point 0 stands for the attempt without a crash, where the old screen is no longer
             // acceptable.
             if (point == 0) {
               EXPECT_EQ(now, picked);
             } else {
               EXPECT_TRUE(now == oldScreen || now == picked)
                   << now.substr(0, 40) << " (" << now.size() << ")";
             }
             EXPECT_EQ(b.contentOf(screen(2)), picked);
             const std::string ctl = b.contentOf(b.run.board.generated().systemPath + "MENSCR.CTL");
             // Compared inside EXPECT_TRUE so that a failure prints the size and not the whole
             // file.
             EXPECT_TRUE(ctl == control) << ctl.size();
           },
       .limit = 2000});
  // Guards against a sweep that hardly crashes anywhere and would pass without having tested much.
  EXPECT_GT(crashes, 5);
}

}  // namespace
}  // namespace korva::external
