// Dispatch on a generated board: the order of configured mode, keyword mode
// with repeats and skipped words.  Tasks are recognised by the keyword in
// parentheses that each of their log lines carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "korva/tasks/task_table.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

// The task keywords of the log, in the order they first appear.
std::vector<std::string> tasksInLog(const std::vector<std::string>& log) {
  // The optional "! " lets error lines count as well as normal ones, so a task that only failed is
  // still seen. Lines such as "KORVA ! Unknown keyword ..." have no parentheses after the prefix
  // and do not match.
  static const std::regex tag(R"(KORVA (?:! )?\(([A-Z0-9]+)\))");
  std::vector<std::string> order;
  for (const auto& line : log) {
    std::smatch m;
    // The empty check must come first because back() needs an element. Comparing with the last
    // entry skips the search for consecutive lines of one task. The search below then drops a task
    // that returns later, so A, B, A gives A, B, and tests of repeats have to count lines instead.
    if (std::regex_search(line, m, tag) && (order.empty() || order.back() != m[1].str())) {
      if (std::find(order.begin(), order.end(), m[1].str()) == order.end()) order.push_back(m[1].str());
    }
  }
  return order;
}

TEST(KeywordMode, RunsTheNamedTasksInTheOrderGiven) {
  BoardRun r;
  r.editConfiguration([](ConfigurationHeader&, ConfigurationRecord& c) {
    c.runSwitch = 1;  // flags are not consulted in keyword mode
    c.runDaily = 1;
  });
  // The three words differ in case and prefix, yet each must reach its task. SCANB and DAILY stay
  // out of the exact list below even if their flags are set.
  EXPECT_EQ(r.run({"scana", "/backup", "-Switch"}), 0);
  EXPECT_EQ(tasksInLog(r.korvaLogLines()), (std::vector<std::string>{"SCANA", "BACKUP", "SWITCH"}));
}

TEST(KeywordMode, FileDatabaseKeywordsInTheOrderGivenWhateverTheFlags) {
  BoardRun r;
  EXPECT_EQ(r.run({"abc", "/pack", "-Rearc"}), 0);
  EXPECT_EQ(tasksInLog(r.korvaLogLines()), (std::vector<std::string>{"ABC", "PACK", "REARC"}));
  EXPECT_FALSE(anyLineHas(r.korvaLogLines(), "(SWITCH)"));  // the board's flags play no part

  BoardRun twice;
  EXPECT_EQ(twice.run({"ABC", "abc"}), 0);
  // tasksInLog would show ABC once however often it ran, so the second run is proved by counting
  // its closing line.
  EXPECT_EQ(countLinesWith(twice.korvaLogLines(), "KORVA (ABC) File listings alphabetized"), 2);
}

TEST(KeywordMode, RepeatedKeywordsRunAgainAndUnknownWordsAreSkippedAndSaid) {
  BoardRun r;
  // Only one prefix character is stripped, so "//scanb" becomes /SCANB and names no task. Keywords
  // must match whole: SWITCHX is not SWITCH, and IMPORTALLFILES is not IMPORTALL.
  EXPECT_EQ(r.run({"SWITCH", "-SWITCHX", "importallfiles", "nonsense", "switch", "//scanb"}), 0);
  const auto log = r.korvaLogLines();
  // Each SWITCH run fails to open its control file and logs this line once, so two lines mean two
  // runs. The failure does not change the exit code, which is still 0.
  EXPECT_EQ(countLinesWith(log, "KORVA ! (SWITCH) Error opening C:\\RA\\KORVA\\MENSCR.CTL - Error code 2"),
            2);
  EXPECT_EQ(tasksInLog(log), (std::vector<std::string>{"SWITCH"}));
  EXPECT_FALSE(anyLineHas(log, "(IMPORTALL)"));
  EXPECT_FALSE(anyLineHas(log, "(SCANB)"));
  // Each word that names no task is logged and said on standard error, by
  // its keyword text, in the order given.
  const std::vector<std::string> said{
      "! Unknown keyword SWITCHX, skipped", "! Unknown keyword IMPORTALLFILES, skipped",
      "! Unknown keyword NONSENSE, skipped", "! Unknown keyword /SCANB, skipped"};
  EXPECT_EQ(r.console().errorLines(), said);
  for (const std::string& line : said) EXPECT_EQ(countLinesWith(log, "KORVA " + line), 1) << line;
}

TEST(KeywordMode, AWordWithTwoDashesThatIsNoOptionIsAUsageErrorAndRunsNothing) {
  BoardRun r;
  // SWITCH is a valid keyword and stands first, but the bad option after it must stop the run
  // before any task starts.
  EXPECT_EQ(r.run({"SWITCH", "--SWITCH"}), 2);
  EXPECT_EQ(
      r.console().errorLines(),
      (std::vector<std::string>{"korva: unknown option --SWITCH",
                                "Usage: korva [--dry-run] CONFIG [KEYWORD...]  (korva --help tells more)"}));
  // No earlier run took place on this board, so a log file here could only come from the refused
  // run.
  EXPECT_FALSE(r.hostExists(r.board.generated().korvaLog));
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());
}

TEST(KeywordMode, NoKeywordSaysItsTaskIsNotAvailable) {
  BoardRun r;
  std::vector<std::string> keywords;
  // The keywords come from the task table itself, so a task added there is covered without a
  // change to this test.
  for (const auto& task : tasks::taskTable()) keywords.emplace_back(task.keyword);
  EXPECT_EQ(r.run(keywords), 0);
  const auto log = r.korvaLogLines();
  for (const std::string& k : keywords)
    EXPECT_FALSE(anyLineHas(log, "! (" + k + ") Task not available in this build")) << k;
}

TEST(KeywordMode, ControlFileKeywordsShowTheirHeadingAndRunTheFile) {
  BoardRun r;
  EXPECT_EQ(r.run({"DAILY", "MONTHLY"}), 0);
  const auto screen = r.console().lines();
  // The space after \xFE also ends the hex escape, which would otherwise take in any hex digits
  // that followed.
  EXPECT_TRUE(anyLineHas(screen, "\xFE Performing daily maintenance..."));
  EXPECT_TRUE(anyLineHas(screen, "\xFE Performing monthly maintenance..."));
  EXPECT_EQ(tasksInLog(r.korvaLogLines()), (std::vector<std::string>{"DAILY", "MONTHLY"}));
}

TEST(ConfiguredMode, FlaggedTasksRunInTheFixedOrderWhateverTheTableOrder) {
  BoardRun r;
  r.editConfiguration([](ConfigurationHeader&, ConfigurationRecord& c) {
    // The flags are set in the reverse of the expected order, from ARCLOG back to BACKUP, so
    // following the assignments would fail. The list is compared exactly, so a further task that
    // logs a tagged line fails the test too.
    c.runPack = 0;
    c.runArcLog = 1;
    c.runSwitch = 1;
    c.runScanB = 1;
    c.runScanA = 1;
    c.runBackup = 1;
  });
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(tasksInLog(r.korvaLogLines()),
            (std::vector<std::string>{"BACKUP", "SCANA", "SCANB", "SWITCH", "ARCLOG"}));
}

TEST(ConfiguredMode, NoFlagsRunNoTask) {
  BoardRun r;
  r.editConfiguration([](ConfigurationHeader&, ConfigurationRecord& c) {
    // The flags are cleared in a copy through pointers to its fields, and the copy is assigned
    // back at the end. A run flag added to the record must be added to this list as well, or the
    // board's setting for it stays in force.
    ConfigurationRecord cleared = c;
    cleared.runAllfiles = {};
    cleared.runNewfiles = {};
    for (std::uint8_t* flag : {&cleared.runScanA,         &cleared.runRearc,         &cleared.runFileReport,
                               &cleared.runComment,       &cleared.runXdays,         &cleared.runXdaysDl,
                               &cleared.runTopFile,       &cleared.runLowFile,       &cleared.runAddHead,
                               &cleared.runAbc,           &cleared.runPack,          &cleared.runDlCount,
                               &cleared.runFreqCount,     &cleared.runKillOrp,       &cleared.runAddMsng,
                               &cleared.runBak,           &cleared.runClean,         &cleared.runSwitch,
                               &cleared.runScanB,         &cleared.runMsgAct,        &cleared.runDaily,
                               &cleared.runWeekly,        &cleared.runMonthly,       &cleared.runArcLog,
                               &cleared.runBackup,        &cleared.runKillOld,       &cleared.runUploadNotice,
                               &cleared.runCarrierNotice, &cleared.runNewUserNotice, &cleared.runUlReport,
                               &cleared.runDlReport,      &cleared.runTopUl,         &cleared.runTopDl,
                               &cleared.runTopPost,       &cleared.runTopCall,       &cleared.runLowUl,
                               &cleared.runLowDl,         &cleared.runLowPost,       &cleared.runLowCall})
      *flag = 0;
    c = cleared;
  });
  EXPECT_EQ(r.run(), 0);
  EXPECT_TRUE(tasksInLog(r.korvaLogLines()).empty());
  // An empty task list would also result from a missing log, so this line shows that the run did
  // reach its end.
  EXPECT_TRUE(anyLineHas(r.korvaLogLines(), "Down On 01-05-97"));
}

TEST(ConfiguredMode, RunFlagsRunTheBulletinTasksInTheFixedOrderAmongTheOthers) {
  auto spec = Board::smallPlan();
  // The names are out of running order on purpose. TOPFILE is the name in the plan, while its log
  // lines carry (TOPFILES).
  spec.enabledTasks = {"TOPFILE", "LOWCALL", "TOPUL", "FILERPT", "ADDHEAD", "CLEAN"};
  BoardRun run(spec);
  ASSERT_EQ(run.run(), 0);
  const auto log = run.korvaLogLines();
  // CLEAN, ADDHEAD, FILERPT, the user bulletins, the file bulletins.
  const std::vector<std::string> order = {"(CLEAN) User records cleaned",
                                          "(ADDHEAD) Headers added to file listings",
                                          "(FILERPT) Report of file areas generated",
                                          "(TOPUL) Top Uploaders bulletin created",
                                          "(LOWCALL) Low Callers bulletin created",
                                          "(TOPFILES) Top Files bulletin created"};
  // Each search starts at the top of the log and finds the first line with the text, so strictly
  // rising indexes prove the order. Starting from 0 also means the CLEAN line cannot be the first
  // line of the log.
  std::size_t previous = 0;
  for (const auto& text : order) {
    const auto at = std::find_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
    // This must stop the test when the text is missing, since the index taken from end() would
    // pass as a late position.
    ASSERT_NE(at, log.end()) << text;
    const auto index = static_cast<std::size_t>(at - log.begin());
    EXPECT_GT(index, previous) << text << " is out of order";
    previous = index;
  }
  // TOPDL and LOWFILES are bulletins that the plan does not name, so they must leave no line.
  EXPECT_FALSE(anyLineHas(log, "(TOPDL)"));
  EXPECT_FALSE(anyLineHas(log, "(LOWFILES)"));
  EXPECT_FALSE(anyLineHas(log, "not available"));
}

}  // namespace
}  // namespace korva::test
