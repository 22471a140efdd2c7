/*
 * Maps task keywords to functions and runs them in one of two ways. The configured mode walks two
 * fixed keyword lists with the scheduled maintenance between them and runs a task only when its
 * configuration flag is set. The keyword mode runs the tasks named by the given words, in their
 * order and without looking at flags. Both find tasks through the same table and ask for a stop
 * request before each one, so a task already running is not cut short from here.
 */
#include "korva/frame/dispatch_table.h"

#include <array>

#include "korva/frame/common_routines.h"
#include "korva/frame/run_context.h"
#include "korva/frame/screen.h"
#include "korva/frame/task_procedures.h"

namespace korva::frame {

namespace {

using Config = ConfigurationRecord;
using bulletins::DailyReportKind;
using bulletins::ListingKind;
using bulletins::RankOrder;
using bulletins::UserRankField;
using users::NoticeKind;

// The three control-file keywords write their own heading, then run the
// file without any test of day or flag.
void runNamedControlFile(RunContext& ctx, std::string_view heading, std::string_view fileName) {
  // The heading is put together from several calls with colour changes between them, so they are
  // kept in one critical section. It ends before the control file is run, because that may take
  // long and write to the screen itself.
  beginCriticalSection();
  showLine(ctx, "");
  setColour(ctx, colour::kWhite);
  showText(ctx, kStepMark);
  setColour(ctx, colour::kGrey);
  showLine(ctx, heading);
  endCriticalSection();
  // The file name is made a string first, as a string_view cannot be appended to a string with the
  // plus sign here.
  external::runControlFile(ctx, withBackslash(ctx.configuration.systemPath.text()) + std::string(fileName));
}

// Builds the test for a row from the name of a configuration field; any value other than zero
// counts as on. The lambdas capture nothing, so they can stand in a table built at compile time.
#define KORVA_FLAG(field) [](const Config& c) { return c.field != 0; }
// The same for one element of an array field. The index counts from 0 while the listing numbers
// count from 1, so ALLFILE3 runs listing 3 but tests element 2.
#define KORVA_FLAG_AT(field, i) [](const Config& c) { return c.field[i] != 0; }

// Each row holds the keyword, the function and the test of its flag. A null test means that the
// configured mode never runs the task: this applies to RESTORE, IMPORTALL, DAILY, WEEKLY, MONTHLY
// and KILLHEAD, which can only be asked for by keyword. The other 46 rows are the 44 and 2
// keywords of the lists below. The order of rows has no effect on the order of running. A new task
// needs a row here and, if it has a flag, also a place in one of those lists.
constexpr std::array<TaskEntry, 52> kTasks{{
    {"RESTORE", [](RunContext& ctx) { filedb::runRestore(ctx); }, nullptr},
    {"CLEAN", [](RunContext& ctx) { users::runClean(ctx); }, KORVA_FLAG(runClean)},
    {"KILLORP", [](RunContext& ctx) { filedb::runKillOrphans(ctx); }, KORVA_FLAG(runKillOrp)},
    {"ADDMSNG", [](RunContext& ctx) { filedb::runAddMissing(ctx, false); }, KORVA_FLAG(runAddMsng)},
    {"IMPORTALL", [](RunContext& ctx) { filedb::runAddMissing(ctx, true); }, nullptr},
    {"FILERPT", [](RunContext& ctx) { bulletins::runFileReport(ctx); }, KORVA_FLAG(runFileReport)},
    {"XDAYS", [](RunContext& ctx) { filedb::runKillAged(ctx, false); }, KORVA_FLAG(runXdays)},
    {"XDAYSDL", [](RunContext& ctx) { filedb::runKillAged(ctx, true); }, KORVA_FLAG(runXdaysDl)},
    {"COMMENT", [](RunContext& ctx) { filedb::runComment(ctx); }, KORVA_FLAG(runComment)},
    {"BAK", [](RunContext& ctx) { filedb::runBak(ctx); }, KORVA_FLAG(runBak)},
    {"KILLOLD", [](RunContext& ctx) { filedb::runKillOld(ctx); }, KORVA_FLAG(runKillOld)},
    {"ADDHEAD", [](RunContext& ctx) { filedb::runAddHeaders(ctx); }, KORVA_FLAG(runAddHead)},
    {"ABC", [](RunContext& ctx) { filedb::runAbc(ctx); }, KORVA_FLAG(runAbc)},
    {"DLCOUNT", [](RunContext& ctx) { filedb::runDownloadCount(ctx, false); }, KORVA_FLAG(runDlCount)},
    {"FREQCOUNT", [](RunContext& ctx) { filedb::runDownloadCount(ctx, true); }, KORVA_FLAG(runFreqCount)},
    {"SWITCH", [](RunContext& ctx) { external::switchMenus(ctx); }, KORVA_FLAG(runSwitch)},
    {"MSGACT", [](RunContext& ctx) { bulletins::runMessageActivity(ctx); }, KORVA_FLAG(runMsgAct)},
    {"SCANA", [](RunContext& ctx) { external::scanAreas(ctx); }, KORVA_FLAG(runScanA)},
    {"SCANB", [](RunContext& ctx) { external::scanUploads(ctx); }, KORVA_FLAG(runScanB)},
    {"ALLFILE1", [](RunContext& ctx) { bulletins::runListing(ctx, 1, ListingKind::kAll); },
     KORVA_FLAG_AT(runAllfiles, 0)},
    {"ALLFILE2", [](RunContext& ctx) { bulletins::runListing(ctx, 2, ListingKind::kAll); },
     KORVA_FLAG_AT(runAllfiles, 1)},
    {"ALLFILE3", [](RunContext& ctx) { bulletins::runListing(ctx, 3, ListingKind::kAll); },
     KORVA_FLAG_AT(runAllfiles, 2)},
    {"ALLFILE4", [](RunContext& ctx) { bulletins::runListing(ctx, 4, ListingKind::kAll); },
     KORVA_FLAG_AT(runAllfiles, 3)},
    {"ALLFILE5", [](RunContext& ctx) { bulletins::runListing(ctx, 5, ListingKind::kAll); },
     KORVA_FLAG_AT(runAllfiles, 4)},
    {"NEWFILE1", [](RunContext& ctx) { bulletins::runListing(ctx, 1, ListingKind::kNew); },
     KORVA_FLAG_AT(runNewfiles, 0)},
    {"NEWFILE2", [](RunContext& ctx) { bulletins::runListing(ctx, 2, ListingKind::kNew); },
     KORVA_FLAG_AT(runNewfiles, 1)},
    {"NEWFILE3", [](RunContext& ctx) { bulletins::runListing(ctx, 3, ListingKind::kNew); },
     KORVA_FLAG_AT(runNewfiles, 2)},
    {"NEWFILE4", [](RunContext& ctx) { bulletins::runListing(ctx, 4, ListingKind::kNew); },
     KORVA_FLAG_AT(runNewfiles, 3)},
    {"NEWFILE5", [](RunContext& ctx) { bulletins::runListing(ctx, 5, ListingKind::kNew); },
     KORVA_FLAG_AT(runNewfiles, 4)},
    {"REARC", [](RunContext& ctx) { filedb::runRearc(ctx); }, KORVA_FLAG(runRearc)},
    {"BACKUP", [](RunContext& ctx) { external::backupUserFiles(ctx); }, KORVA_FLAG(runBackup)},
    {"UPLOAD", [](RunContext& ctx) { users::runUserNotice(ctx, NoticeKind::kUploaders, "UPLOAD"); },
     KORVA_FLAG(runUploadNotice)},
    {"CARRIER", [](RunContext& ctx) { users::runUserNotice(ctx, NoticeKind::kDroppedCarrier, "CARRIER"); },
     KORVA_FLAG(runCarrierNotice)},
    {"NEWUSER", [](RunContext& ctx) { users::runUserNotice(ctx, NoticeKind::kNewUsers, "NEWUSER"); },
     KORVA_FLAG(runNewUserNotice)},
    {"DLREPORT", [](RunContext& ctx) { bulletins::runDailyReport(ctx, DailyReportKind::kDownloads); },
     KORVA_FLAG(runDlReport)},
    {"ULREPORT", [](RunContext& ctx) { bulletins::runDailyReport(ctx, DailyReportKind::kUploads); },
     KORVA_FLAG(runUlReport)},
    {"TOPUL",
     [](RunContext& ctx) {
       // The eight user bulletins differ only in the rank order, the field ranked, the title and
       // the keyword handed on as the last argument.
       bulletins::runUserBulletin(ctx, RankOrder::kTop, UserRankField::kUploads, "Top Uploaders", "TOPUL");
     },
     KORVA_FLAG(runTopUl)},
    {"TOPDL",
     [](RunContext& ctx) {
       bulletins::runUserBulletin(ctx, RankOrder::kTop, UserRankField::kDownloads, "Top Downloaders",
                                  "TOPDL");
     },
     KORVA_FLAG(runTopDl)},
    {"TOPPOST",
     [](RunContext& ctx) {
       bulletins::runUserBulletin(ctx, RankOrder::kTop, UserRankField::kMessagesPosted, "Top Posters",
                                  "TOPPOST");
     },
     KORVA_FLAG(runTopPost)},
    {"TOPCALL",
     [](RunContext& ctx) {
       bulletins::runUserBulletin(ctx, RankOrder::kTop, UserRankField::kCalls, "Top Callers", "TOPCALL");
     },
     KORVA_FLAG(runTopCall)},
    {"LOWUL",
     [](RunContext& ctx) {
       // The low bulletins rank the same fields as the top ones with the order reversed, each
       // under its own flag, so either can be on without the other.
       bulletins::runUserBulletin(ctx, RankOrder::kLow, UserRankField::kUploads, "Low Uploaders", "LOWUL");
     },
     KORVA_FLAG(runLowUl)},
    {"LOWDL",
     [](RunContext& ctx) {
       bulletins::runUserBulletin(ctx, RankOrder::kLow, UserRankField::kDownloads, "Low Downloaders",
                                  "LOWDL");
     },
     KORVA_FLAG(runLowDl)},
    {"LOWPOST",
     [](RunContext& ctx) {
       bulletins::runUserBulletin(ctx, RankOrder::kLow, UserRankField::kMessagesPosted, "Low Posters",
                                  "LOWPOST");
     },
     KORVA_FLAG(runLowPost)},
    {"LOWCALL",
     [](RunContext& ctx) {
       bulletins::runUserBulletin(ctx, RankOrder::kLow, UserRankField::kCalls, "Low Callers", "LOWCALL");
     },
     KORVA_FLAG(runLowCall)},
    {"TOPFILE",
     [](RunContext& ctx) {
       // File bulletins take an area map in place of a user field, and TOPFILE and LOWFILE each
       // have their own map. The last argument is not the keyword here: it has an S at the end.
       bulletins::runFileBulletin(ctx, RankOrder::kTop, area_map::kTopFile, "Top Files", "TOPFILES");
     },
     KORVA_FLAG(runTopFile)},
    {"LOWFILE",
     [](RunContext& ctx) {
       bulletins::runFileBulletin(ctx, RankOrder::kLow, area_map::kLowFile, "Low Files", "LOWFILES");
     },
     KORVA_FLAG(runLowFile)},
    {"DAILY",
     [](RunContext& ctx) { runNamedControlFile(ctx, " Performing daily maintenance...", "daily.ctl"); },
     nullptr},
    {"WEEKLY",
     [](RunContext& ctx) { runNamedControlFile(ctx, " Performing weekly maintenance...", "weekly.ctl"); },
     nullptr},
    {"MONTHLY",
     [](RunContext& ctx) { runNamedControlFile(ctx, " Performing monthly maintenance...", "monthly.ctl"); },
     nullptr},
    {"ARCLOG", [](RunContext& ctx) { external::archiveLogFiles(ctx); }, KORVA_FLAG(runArcLog)},
    {"PACK", [](RunContext& ctx) { filedb::runPack(ctx); }, KORVA_FLAG(runPack)},
    {"KILLHEAD", [](RunContext& ctx) { filedb::runKillHeaders(ctx); }, nullptr},
}};

#undef KORVA_FLAG
#undef KORVA_FLAG_AT

// The order of the configured mode, which is independent of the table's. A task sees the results
// of those before it: the backup comes ahead of all others, and the ALLFILE and NEWFILE listings
// come after the tasks that add, remove or sort files earlier in the list. Moving an entry
// therefore changes what later tasks work on. The size must be kept equal to the number of names,
// since missing ones would become empty keywords, which findTask does not find.
constexpr std::array<std::string_view, 44> kConfiguredBefore{
    "BACKUP",   "BAK",       "CLEAN",    "ADDMSNG",  "XDAYS",    "XDAYSDL",  "KILLOLD",  "ABC",
    "DLCOUNT",  "FREQCOUNT", "KILLORP",  "SCANA",    "SCANB",    "REARC",    "ADDHEAD",  "MSGACT",
    "FILERPT",  "ALLFILE1",  "ALLFILE2", "ALLFILE3", "ALLFILE4", "ALLFILE5", "NEWFILE1", "NEWFILE2",
    "NEWFILE3", "NEWFILE4",  "NEWFILE5", "SWITCH",   "UPLOAD",   "CARRIER",  "NEWUSER",  "COMMENT",
    "DLREPORT", "ULREPORT",  "TOPUL",    "TOPDL",    "TOPPOST",  "TOPCALL",  "LOWUL",    "LOWDL",
    "LOWPOST",  "LOWCALL",   "TOPFILE",  "LOWFILE"};
// These wait until the scheduled maintenance has returned, so PACK also covers the records it may
// have left marked.
constexpr std::array<std::string_view, 2> kConfiguredAfter{"ARCLOG", "PACK"};

// A keyword missing from the table, a row without a test and a flag that is off all lead to the
// same silent return. A misspelt name in the lists above therefore shows up only as a task that
// never runs.
void runIfEnabled(RunContext& ctx, std::string_view keyword) {
  const TaskEntry* task = findTask(keyword);
  if (task && task->enabled && task->enabled(ctx.configuration)) task->run(ctx);
}

}  // namespace

std::span<const TaskEntry> taskTable() { return kTasks; }

// Compares exactly, so the text must already be in the form that keywordText gives. The pointer
// refers to the constant table and stays valid for the whole run.
const TaskEntry* findTask(std::string_view keywordText) {
  // A word consisting only of "-" or "/" arrives here empty and names no task.
  if (keywordText.empty()) return nullptr;
  for (const TaskEntry& task : taskTable())
    if (task.keyword == keywordText) return &task;
  return nullptr;
}

std::span<const std::string_view> configuredOrderBeforeMaintenance() { return kConfiguredBefore; }
std::span<const std::string_view> configuredOrderAfterMaintenance() { return kConfiguredAfter; }

// Brings a word of the command line into the table's form: "-topdl" and "/TopDl" both become
// "TOPDL".
std::string keywordText(std::string_view word) {
  // The cut to 15 characters comes before the leading mark is removed, so a marked word keeps 14
  // at most. The longest keywords, such as IMPORTALL, have 9.
  std::string text(word.substr(0, 15));
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Only one mark is taken off: "--ABC" becomes "-ABC" and matches nothing.
  if (!text.empty() && (text.front() == '-' || text.front() == '/')) text.erase(0, 1);
  return text;
}

bool stopRequested(RunContext& ctx) { return ctx.platform.stop.stopRequested(); }

// Runs the tasks that are switched on, in the order of the two lists. A stop request returns at
// once and leaves out everything that follows, the maintenance included.
void runConfiguredMode(RunContext& ctx) {
  for (std::string_view keyword : kConfiguredBefore) {
    if (stopRequested(ctx)) return;
    runIfEnabled(ctx, keyword);
  }
  // The loop asks only before each task, so a stop requested during the last one must be caught
  // here, or the maintenance would still start.
  if (stopRequested(ctx)) return;
  external::runScheduledMaintenance(ctx);
  for (std::string_view keyword : kConfiguredAfter) {
    if (stopRequested(ctx)) return;
    runIfEnabled(ctx, keyword);
  }
}

// Runs the words from left to right; a word given twice runs its task twice, and one that names no
// task is passed over without a message.
void runKeywordMode(RunContext& ctx, std::span<const std::string> words) {
  for (const std::string& word : words) {
    // Leaves the loop rather than the function, so that the start directory is restored after a
    // stop as well.
    if (stopRequested(ctx)) break;
    if (const TaskEntry* task = findTask(keywordText(word))) task->run(ctx);
  }
  ctx.files().changeDirectory(ctx.startDirectory).orThrow("frame/dispatch:back-to-start");
}

}  // namespace korva::frame
