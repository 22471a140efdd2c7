/*
 * Checks how a keyword leads to a task and in what order configured mode runs the tasks. A word
 * from the command line goes through keywordText and is then matched exactly by findTask.
 * Configured mode takes no words: it follows configuredOrder and runs what isEnabled finds
 * switched on in the configuration record. The tests work on records in memory and need no board.
 * The counts and positions in them are fixed, so adding or moving a task means changing them too.
 */
#include "korva/tasks/task_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "common/configuration.h"
#include "common/task_flags.h"
#include "korva/bulletins/task_rows.h"
#include "korva/external/task_rows.h"
#include "korva/filedb/task_rows.h"
#include "korva/tasks/configured_places.h"
#include "korva/users/task_rows.h"

namespace korva::program {
namespace {

using tasks::configuredOrder;
using tasks::findTask;
using tasks::taskTable;

// The steps have a fixed order: cut to 15 characters, drop one leading "-" or "/", then turn a to
// z into capitals. "-importallfilesx" has 16 characters, so the cut takes the "x" and dropping the
// "-" leaves 14. With the "-" dropped first, all 15 letters would have stayed.
TEST(KeywordText, FollowsTheCommandLineRules) {
  struct Case {
    std::string word;
    std::string text;
  } cases[] = {
      {"abc", "ABC"},
      {"/pack", "PACK"},
      {"-Rearc", "REARC"},
      {"--ABC", "-ABC"},  // only one leading "-" goes
      {"//pack", "/PACK"},
      {"importallfiles", "IMPORTALLFILES"},  // 14 characters: kept whole
      {"importallfilesxyz", "IMPORTALLFILESX"},
      {"-importallfilesx", "IMPORTALLFILES"},  // cut to 15 first, then the "-"
      {"\x84"
       "bc",
       "\x84"
       "BC"},  // only a to z change
      {"top_ul", "TOP_UL"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(keywordText(c.word), c.text) << c.word;
}

TEST(DispatchTable, HoldsEveryKeywordOnce) {
  std::set<std::string_view> seen;
  for (const TaskEntry& task : taskTable()) {
    // insert reports false for a keyword that is already in the set, so a duplicate is named here
    // and not just missed in the count below.
    EXPECT_TRUE(seen.insert(task.keyword).second) << task.keyword;
    EXPECT_NE(task.run, nullptr) << task.keyword;
  }
  // Of the 52 tasks, 46 have a place in configured mode and 6 run by keyword only.
  EXPECT_EQ(seen.size(), 52u);
  for (std::string_view k :
       {"RESTORE", "IMPORTALL", "KILLHEAD", "ALLFILE5", "NEWFILE1", "LOWFILE", "MONTHLY"})
    EXPECT_TRUE(seen.count(k)) << k;
}

TEST(DispatchTable, UnknownAndDamagedWordsFindNoTask) {
  // No word is completed or shortened to fit: TOP, LOW and SCAN only begin real keywords, ABCD
  // goes beyond ABC, and IMPORTALLFILES doesn't fall back to IMPORTALL. "--ABC" still has one "-"
  // after keywordText.
  for (std::string_view word : {"--ABC", "importallfiles", "ABCD", "", "TOP", "LOW", "SCAN", "ALLFILE6"})
    EXPECT_EQ(findTask(keywordText(word)), nullptr) << word;
  ASSERT_NE(findTask("PACK"), nullptr);
  EXPECT_EQ(findTask("PACK")->keyword, "PACK");
  // findTask doesn't change letter case itself, so callers have to pass a word through keywordText
  // first.
  EXPECT_EQ(findTask("pack"), nullptr);  // the table is matched on keyword texts
}

TEST(DispatchTable, KeywordOnlyTasksHaveNoRunFlag) {
  for (std::string_view k : {"RESTORE", "IMPORTALL", "KILLHEAD", "DAILY", "WEEKLY", "MONTHLY"}) {
    ASSERT_NE(findTask(k), nullptr) << k;
    // Place 0 means that configured mode never reaches the task.
    EXPECT_EQ(findTask(k)->configuredPlace, 0) << k;
    EXPECT_EQ(runFlag(*findTask(k)), nullptr) << k;
  }
}

// Each configured-mode task reads exactly its own flag byte.
TEST(DispatchTable, EachRunFlagEnablesItsOwnTaskOnly) {
  // `set` switches on a single flag. The lambdas capture nothing, which is what lets them convert
  // to plain function pointers.
  struct FlagCase {
    std::string_view keyword;
    void (*set)(ConfigurationRecord&);
  } flags[] = {
      {"BACKUP", [](ConfigurationRecord& c) { c.runBackup = 1; }},
      {"BAK", [](ConfigurationRecord& c) { c.runBak = 1; }},
      {"CLEAN", [](ConfigurationRecord& c) { c.runClean = 1; }},
      {"ADDMSNG", [](ConfigurationRecord& c) { c.runAddMsng = 1; }},
      {"XDAYS", [](ConfigurationRecord& c) { c.runXdays = 1; }},
      {"XDAYSDL", [](ConfigurationRecord& c) { c.runXdaysDl = 1; }},
      {"KILLOLD", [](ConfigurationRecord& c) { c.runKillOld = 1; }},
      {"ABC", [](ConfigurationRecord& c) { c.runAbc = 1; }},
      {"DLCOUNT", [](ConfigurationRecord& c) { c.runDlCount = 1; }},
      {"FREQCOUNT", [](ConfigurationRecord& c) { c.runFreqCount = 1; }},
      {"KILLORP", [](ConfigurationRecord& c) { c.runKillOrp = 1; }},
      {"SCANA", [](ConfigurationRecord& c) { c.runScanA = 1; }},
      {"SCANB", [](ConfigurationRecord& c) { c.runScanB = 1; }},
      {"REARC", [](ConfigurationRecord& c) { c.runRearc = 1; }},
      {"ADDHEAD", [](ConfigurationRecord& c) { c.runAddHead = 1; }},
      {"MSGACT", [](ConfigurationRecord& c) { c.runMsgAct = 1; }},
      {"FILERPT", [](ConfigurationRecord& c) { c.runFileReport = 1; }},
      {"ALLFILE3", [](ConfigurationRecord& c) { c.runAllfiles[2] = 1; }},
      {"NEWFILE5", [](ConfigurationRecord& c) { c.runNewfiles[4] = 7; }},  // any non-zero byte
      {"SWITCH", [](ConfigurationRecord& c) { c.runSwitch = 1; }},
      {"UPLOAD", [](ConfigurationRecord& c) { c.runUploadNotice = 1; }},
      {"CARRIER", [](ConfigurationRecord& c) { c.runCarrierNotice = 1; }},
      {"NEWUSER", [](ConfigurationRecord& c) { c.runNewUserNotice = 1; }},
      {"COMMENT", [](ConfigurationRecord& c) { c.runComment = 1; }},
      {"DLREPORT", [](ConfigurationRecord& c) { c.runDlReport = 1; }},
      {"ULREPORT", [](ConfigurationRecord& c) { c.runUlReport = 1; }},
      {"TOPUL", [](ConfigurationRecord& c) { c.runTopUl = 1; }},
      {"TOPDL", [](ConfigurationRecord& c) { c.runTopDl = 1; }},
      {"TOPPOST", [](ConfigurationRecord& c) { c.runTopPost = 1; }},
      {"TOPCALL", [](ConfigurationRecord& c) { c.runTopCall = 1; }},
      {"LOWUL", [](ConfigurationRecord& c) { c.runLowUl = 1; }},
      {"LOWDL", [](ConfigurationRecord& c) { c.runLowDl = 1; }},
      {"LOWPOST", [](ConfigurationRecord& c) { c.runLowPost = 1; }},
      {"LOWCALL", [](ConfigurationRecord& c) { c.runLowCall = 1; }},
      {"TOPFILE", [](ConfigurationRecord& c) { c.runTopFile = 1; }},
      {"LOWFILE", [](ConfigurationRecord& c) { c.runLowFile = 1; }},
      {"ARCLOG", [](ConfigurationRecord& c) { c.runArcLog = 1; }},
      {"PACK", [](ConfigurationRecord& c) { c.runPack = 1; }},
  };
  // Each flag is tried against the whole table, so a task that reads another task's byte fails
  // here, as does a keyword-only task that counts as enabled. ALLFILE3 and NEWFILE5 stand for
  // their numbered groups; their flags are at the keyword's number minus one, 2 and 4.
  for (const FlagCase& f : flags) {
    ConfigurationRecord config{};
    f.set(config);
    for (const TaskEntry& task : taskTable()) {
      const bool on = isEnabled(task, config);
      EXPECT_EQ(on, task.keyword == f.keyword) << "flag of " << f.keyword << ", task " << task.keyword;
    }
  }
}

TEST(DispatchTable, ConfiguredOrderNamesFlaggedTasksInTheFixedOrder) {
  std::vector<std::string_view> order;
  for (const TaskEntry* task : configuredOrder()) order.push_back(task->keyword);
  // Asserted, not expected, because the fixed positions up to 45 are read below.
  ASSERT_EQ(order.size(), 46u);
  EXPECT_EQ(order.front(), "BACKUP");
  EXPECT_EQ(order[7], "ABC");
  // COMMENT right after REARC, before the file report and the listings: the
  // sizes it updates are those the same run lists.
  EXPECT_EQ(order[13], "REARC");
  EXPECT_EQ(order[14], "COMMENT");
  EXPECT_EQ(order[17], "FILERPT");
  EXPECT_EQ(order[18], "ALLFILE1");
  // The five ALLFILE listings fill positions 18 to 22, so NEWFILE1 follows at 23.
  EXPECT_EQ(order[23], "NEWFILE1");
  EXPECT_EQ(order[32], "DLREPORT");
  EXPECT_EQ(order[33], "ULREPORT");
  EXPECT_EQ(order[43], "LOWFILE");
  // The scheduled maintenance runs between LOWFILE and ARCLOG.
  EXPECT_LT(findTask("LOWFILE")->configuredPlace, kScheduledMaintenancePlace);
  // LOWFILE and ARCLOG are neighbours in the order, at 43 and 44, but their place numbers must
  // leave a gap for the maintenance. A place is therefore a sort key and not a position in the
  // order.
  EXPECT_GT(findTask("ARCLOG")->configuredPlace, kScheduledMaintenancePlace);
  EXPECT_EQ(order[44], "ARCLOG");
  EXPECT_EQ(order[45], "PACK");
  for (std::string_view k : order) {
    ASSERT_NE(findTask(k), nullptr) << k;
    EXPECT_NE(runFlag(*findTask(k)), nullptr) << k;
  }
  // Every task with a run flag is reached in configured mode exactly once.
  std::set<std::string_view> reached(order.begin(), order.end());
  // A set drops duplicates, so 46 names here as well as in `order` means that no task comes twice.
  EXPECT_EQ(reached.size(), 46u);
  for (const TaskEntry& task : taskTable())
    EXPECT_EQ(reached.count(task.keyword) == 1, runFlag(task) != nullptr) << task.keyword;
}

// clearTaskFlags and the editor's defaults reach every task's flag through
// the same table: a record with every byte set has none left after it.
TEST(DispatchTable, ClearedTaskFlagsLeaveNoConfiguredTaskEnabled) {
  ConfigurationRecord config{};
  // Setting every flag first matters. The record starts as zeros, so a flag missing from taskFlags
  // would otherwise look as if it had been cleared; the check on the next line finds it still off.
  for (const TaskFlag& flag : taskFlags()) flag.flag(config) = 1;
  for (const TaskEntry* task : configuredOrder()) EXPECT_TRUE(isEnabled(*task, config)) << task->keyword;
  // These three have no run flag in the dispatch table and aren't in configuredOrder, yet they do
  // have a task flag in the record. The loop above can't reach them, so they are looked up by
  // name.
  for (std::string_view k : {"DAILY", "WEEKLY", "MONTHLY"}) {
    ASSERT_NE(findTaskFlag(k), nullptr) << k;
    EXPECT_TRUE(isTaskFlagSet(*findTaskFlag(k), config)) << k;
  }
  clearTaskFlags(config);
  for (const TaskFlag& flag : taskFlags()) EXPECT_FALSE(isTaskFlagSet(flag, config)) << flag.keyword;
}

// A subsystem's rows run on their own (as its tests run them) are the
// table's rows: the same run functions at the same places, and configured
// mode takes them in the table's order.
template <const auto& rows>
void expectLikeTheTable() {
  // The array has to be constexpr because placedCount(entries) is used as a template argument
  // below.
  static constexpr auto entries = placedTasks(rows, tasks::kTaskPlaces);
  for (const TaskEntry& entry : entries) {
    const TaskEntry* inTable = findTask(entry.keyword);
    ASSERT_NE(inTable, nullptr) << entry.keyword;
    EXPECT_EQ(entry.run, inTable->run) << entry.keyword;
    EXPECT_EQ(entry.configuredPlace, inTable->configuredPlace) << entry.keyword;
  }
  std::vector<std::string_view> own;
  // The subsystem's rows are sorted here by their own places. The list below takes the full
  // table's order and keeps just this subsystem's keywords. Both must agree, and rows without a
  // place are in neither.
  for (const TaskEntry* task : configuredOrderOf<placedCount(entries)>(entries)) own.push_back(task->keyword);
  std::vector<std::string_view> tableOrder;
  for (const TaskEntry* task : configuredOrder())
    if (std::find_if(entries.begin(), entries.end(),
                     [&](const TaskEntry& e) { return e.keyword == task->keyword; }) != entries.end())
      tableOrder.push_back(task->keyword);
  EXPECT_EQ(own, tableOrder);
}

TEST(DispatchTable, ASubsystemsRowsOnTheirOwnKeepTheTablesFunctionsPlacesAndOrder) {
  expectLikeTheTable<filedb::kTaskRows>();
  expectLikeTheTable<users::kTaskRows>();
  expectLikeTheTable<bulletins::kTaskRows>();
  expectLikeTheTable<external::kTaskRows>();
  // The calls above only go from the rows to the table. The sum covers the other direction: a task
  // in the table that belongs to none of the four subsystems would make the table larger.
  EXPECT_EQ(filedb::kTaskRows.size() + users::kTaskRows.size() + bulletins::kTaskRows.size() +
                external::kTaskRows.size(),
            taskTable().size());
}

}  // namespace
}  // namespace korva::program
