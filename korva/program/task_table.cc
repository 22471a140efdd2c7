/*
 * Ties keywords to the procedures that do the work and runs them in one of two ways. Keyword mode
 * turns command-line words into keyword texts, looks them up in the table and runs the matches
 * without asking the run flags. Configured mode walks a second array of pointers, sorted by place
 * at compile time, and runs the tasks whose flag is set, with the scheduled maintenance in
 * between. Both modes look for a stop request before starting a task, so a running task is not
 * interrupted from here.
 */
#include "korva/program/task_table.h"

#include <algorithm>
#include <array>

#include "common/task_flags.h"
#include "korva/bulletins/tasks.h"
#include "korva/external/tasks.h"
#include "korva/filedb/tasks.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/users/tasks.h"

namespace korva::program {

namespace {

using bulletins::ListingKind;
using bulletins::RankOrder;
using bulletins::UserRankField;

// Kind and x are template arguments, so that each instance is a plain function with the signature
// TaskEntry::run can hold; a lambda with captures would not convert to that pointer.
template <ListingKind kind, unsigned x>
void listing(RunContext& ctx, std::string_view) {
  bulletins::runListing(ctx, kind, x);
}

template <RankOrder order, UserRankField field>
void userBulletin(RunContext& ctx, std::string_view keyword) {
  // Order picks the row and field the column by their numeric values, so the titles must be kept
  // in step with both enums. A changed enumerator order would still compile but print the wrong
  // title.
  constexpr std::string_view kTitles[2][4] = {
      {"Top Uploaders", "Top Downloaders", "Top Posters", "Top Callers"},
      {"Low Uploaders", "Low Downloaders", "Low Posters", "Low Callers"}};
  bulletins::runUserBulletin(ctx, order, field, kTitles[static_cast<int>(order)][static_cast<int>(field)],
                             keyword);
}

// The last value of a row is its place in configured mode, which is independent of the row's
// position: BACKUP stands far down but has place 1. Keep the array size equal to the number of
// rows, because a size too large would add zeroed entries whose run pointer is null.
constexpr std::array<TaskEntry, 52> kTasks{{
    {"RESTORE", [](RunContext& ctx, std::string_view) { filedb::runRestore(ctx); }, 0},
    {"CLEAN", [](RunContext& ctx, std::string_view) { users::runClean(ctx); }, 3},
    {"KILLORP", [](RunContext& ctx, std::string_view) { filedb::runKillOrphans(ctx); }, 11},
    {"ADDMSNG", [](RunContext& ctx, std::string_view) { filedb::runAddMissing(ctx, false); }, 4},
    {"IMPORTALL", [](RunContext& ctx, std::string_view) { filedb::runAddMissing(ctx, true); }, 0},
    {"FILERPT", [](RunContext& ctx, std::string_view) { bulletins::runFileReport(ctx); }, 17},
    {"XDAYS", [](RunContext& ctx, std::string_view) { filedb::runKillAged(ctx, false); }, 5},
    {"XDAYSDL", [](RunContext& ctx, std::string_view) { filedb::runKillAged(ctx, true); }, 6},
    {"COMMENT", [](RunContext& ctx, std::string_view) { filedb::runComment(ctx); }, 32},
    {"BAK", [](RunContext& ctx, std::string_view) { filedb::runBak(ctx); }, 2},
    {"KILLOLD", [](RunContext& ctx, std::string_view) { filedb::runKillOld(ctx); }, 7},
    {"ADDHEAD", [](RunContext& ctx, std::string_view) { filedb::runAddHeaders(ctx); }, 15},
    {"ABC", [](RunContext& ctx, std::string_view) { filedb::runAbc(ctx); }, 8},
    {"DLCOUNT", [](RunContext& ctx, std::string_view) { filedb::runDownloadCount(ctx, false); }, 9},
    {"FREQCOUNT", [](RunContext& ctx, std::string_view) { filedb::runDownloadCount(ctx, true); }, 10},
    {"SWITCH", [](RunContext& ctx, std::string_view) { external::switchMenus(ctx); }, 28},
    {"MSGACT", [](RunContext& ctx, std::string_view) { bulletins::runMessageUsage(ctx); }, 16},
    {"SCANA", [](RunContext& ctx, std::string_view) { external::runScanAreas(ctx); }, 12},
    {"SCANB", [](RunContext& ctx, std::string_view) { external::runScanUploads(ctx); }, 13},
    {"ALLFILE1", listing<ListingKind::kAll, 1>, 18},
    {"ALLFILE2", listing<ListingKind::kAll, 2>, 19},
    {"ALLFILE3", listing<ListingKind::kAll, 3>, 20},
    {"ALLFILE4", listing<ListingKind::kAll, 4>, 21},
    {"ALLFILE5", listing<ListingKind::kAll, 5>, 22},
    {"NEWFILE1", listing<ListingKind::kNew, 1>, 23},
    {"NEWFILE2", listing<ListingKind::kNew, 2>, 24},
    {"NEWFILE3", listing<ListingKind::kNew, 3>, 25},
    {"NEWFILE4", listing<ListingKind::kNew, 4>, 26},
    {"NEWFILE5", listing<ListingKind::kNew, 5>, 27},
    {"REARC", [](RunContext& ctx, std::string_view) { filedb::runRearchive(ctx); }, 14},
    {"BACKUP", [](RunContext& ctx, std::string_view) { external::backupUserFiles(ctx); }, 1},
    {"UPLOAD", [](RunContext& ctx, std::string_view) { users::runNotice(ctx, users::NoticeKind::kUpload); },
     29},
    {"CARRIER", [](RunContext& ctx, std::string_view) { users::runNotice(ctx, users::NoticeKind::kCarrier); },
     30},
    {"NEWUSER", [](RunContext& ctx, std::string_view) { users::runNotice(ctx, users::NoticeKind::kNewUser); },
     31},
    {"DLREPORT",
     [](RunContext& ctx, std::string_view) {
       bulletins::runDailyReport(ctx, bulletins::TransferDirection::kDownloads);
     },
     33},
    {"ULREPORT",
     [](RunContext& ctx, std::string_view) {
       bulletins::runDailyReport(ctx, bulletins::TransferDirection::kUploads);
     },
     34},
    {"TOPUL", userBulletin<RankOrder::kTop, UserRankField::kUploads>, 35},
    {"TOPDL", userBulletin<RankOrder::kTop, UserRankField::kDownloads>, 36},
    {"TOPPOST", userBulletin<RankOrder::kTop, UserRankField::kMessagesPosted>, 37},
    {"TOPCALL", userBulletin<RankOrder::kTop, UserRankField::kCalls>, 38},
    {"LOWUL", userBulletin<RankOrder::kLow, UserRankField::kUploads>, 39},
    {"LOWDL", userBulletin<RankOrder::kLow, UserRankField::kDownloads>, 40},
    {"LOWPOST", userBulletin<RankOrder::kLow, UserRankField::kMessagesPosted>, 41},
    {"LOWCALL", userBulletin<RankOrder::kLow, UserRankField::kCalls>, 42},
    {"TOPFILE",
     [](RunContext& ctx, std::string_view) {
       bulletins::runFileBulletin(ctx, RankOrder::kTop, area_map::kTopFile, "Top Files", "TOPFILES");
     },
     43},
    {"LOWFILE",
     [](RunContext& ctx, std::string_view) {
       bulletins::runFileBulletin(ctx, RankOrder::kLow, area_map::kLowFile, "Low Files", "LOWFILES");
     },
     44},
    {"DAILY", external::runMaintenanceKeyword, 0},
    {"WEEKLY", external::runMaintenanceKeyword, 0},
    {"MONTHLY", external::runMaintenanceKeyword, 0},
    {"ARCLOG", [](RunContext& ctx, std::string_view) { external::archiveLogFiles(ctx); }, 46},
    {"PACK", [](RunContext& ctx, std::string_view) { filedb::runPack(ctx); }, 47},
    {"KILLHEAD", [](RunContext& ctx, std::string_view) { filedb::runKillHeaders(ctx); }, 0},
}};

// The configured places run from 1 without a gap, the maintenance's own
// place left out.
constexpr std::size_t kConfiguredCount = 46;

// Turns down a place outside 1 to 47, the reserved place 45 and a place used twice. Tasks with
// place 0 are passed over, so any number of them may exist.
constexpr bool placesAreComplete() {
  // Two more than the count, so that the highest place, 47, is still a valid index; slot 0 goes
  // unused.
  std::array<int, kConfiguredCount + 2> seen{};
  for (const TaskEntry& task : kTasks) {
    if (task.configuredPlace == 0) continue;
    // The range is tested before the place serves as an index below.
    if (task.configuredPlace < 0 || task.configuredPlace > static_cast<int>(kConfiguredCount) + 1 ||
        task.configuredPlace == kScheduledMaintenancePlace)
      return false;
    // The old value is tested: 0 on the first use of a place, 1 on the second, which fails the
    // check.
    if (seen[static_cast<std::size_t>(task.configuredPlace)]++) return false;
  }
  return true;
}
static_assert(placesAreComplete(), "every configured place is taken by exactly one task");

constexpr std::array<const TaskEntry*, kConfiguredCount> makeConfiguredOrder() {
  std::array<const TaskEntry*, kConfiguredCount> order{};
  for (const TaskEntry& task : kTasks) {
    if (task.configuredPlace == 0) continue;
    // Places count from 1 and slots from 0, and behind the maintenance one more is taken off to
    // close the gap. Place 44 goes to slot 43, place 46 to slot 44 and place 47 to slot 45.
    const int slot = task.configuredPlace - (task.configuredPlace > kScheduledMaintenancePlace ? 2 : 1);
    // The pointers stay valid for the whole run, since kTasks has static storage.
    order[static_cast<std::size_t>(slot)] = &task;
  }
  return order;
}
constexpr std::array<const TaskEntry*, kConfiguredCount> kConfiguredOrder = makeConfiguredOrder();

void runIfEnabled(RunContext& ctx, const TaskEntry& task) {
  if (isEnabled(task, ctx.configuration)) task.run(ctx, task.keyword);
}

}  // namespace

std::span<const TaskEntry> taskTable() { return kTasks; }

const TaskEntry* findTask(std::string_view keywordText) {
  // A word such as "-" is reduced to an empty text by keywordText and ends here as no task.
  if (keywordText.empty()) return nullptr;
  // The comparison is case-sensitive, so the text must already be in capitals. If a keyword stood
  // in two rows, the first would win.
  for (const TaskEntry& task : taskTable())
    if (task.keyword == keywordText) return &task;
  return nullptr;
}

std::span<const TaskEntry* const> configuredOrder() { return kConfiguredOrder; }

const TaskFlag* runFlag(const TaskEntry& task) {
  // Place 0 is answered before the flag table is searched, so a keyword-only task can never become
  // enabled in configured mode.
  return task.configuredPlace == 0 ? nullptr : findTaskFlag(task.keyword);
}

bool isEnabled(const TaskEntry& task, const ConfigurationRecord& configuration) {
  const TaskFlag* flag = runFlag(task);
  // A task without a flag counts as switched off.
  return flag && isTaskFlagSet(*flag, configuration);
}

std::string keywordText(std::string_view word) {
  // The cut comes before the dash or slash is removed, so a marked word keeps at most 14
  // characters of its own.
  std::string text(word.substr(0, 15));
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // One mark only is removed: "-topul" becomes TOPUL, while "--topul" becomes -TOPUL and matches
  // no keyword.
  if (!text.empty() && (text.front() == '-' || text.front() == '/')) text.erase(0, 1);
  return text;
}

bool stopRequested(RunContext& ctx) { return ctx.platform.stop.stopRequested(); }

void runConfiguredMode(RunContext& ctx) {
  bool maintenanceDone = false;
  for (const TaskEntry* task : kConfiguredOrder) {
    // The first task behind place 45 sets off the maintenance, whether or not that task is itself
    // enabled. The variable keeps the next one from starting it again. At least one task has to
    // stand behind place 45, or the maintenance would not run at all.
    if (!maintenanceDone && task->configuredPlace > kScheduledMaintenancePlace) {
      if (stopRequested(ctx)) return;
      external::runScheduledMaintenance(ctx);
      maintenanceDone = true;
    }
    // Asked again because a stop request may have come in during the maintenance.
    if (stopRequested(ctx)) return;
    runIfEnabled(ctx, *task);
  }
}

void runKeywordMode(RunContext& ctx, std::span<const std::string> words) {
  for (const std::string& word : words) {
    // Leaves the loop rather than the function, so that the start directory is restored after a
    // stop request too.
    if (stopRequested(ctx)) break;
    if (const TaskEntry* task = findTask(keywordText(word))) task->run(ctx, task->keyword);
  }
  // Tasks may have changed the current directory. A failure to go back is thrown, and an exception
  // from a task passes this line by.
  ctx.files().changeDirectory(ctx.startDirectory).orThrow("frame/dispatch:back-to-start");
}

}  // namespace korva::program
