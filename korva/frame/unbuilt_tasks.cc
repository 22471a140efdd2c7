// Tasks that this build does not contain.  Each logs that it is not
// available, so that a keyword of a missing task is never silently a
// success.  A subsystem that builds a task removes its block here and
// defines the procedure in its own folder.
#include <string>
#include <string_view>

#include "korva/frame/activity_log.h"
#include "korva/frame/common_routines.h"
#include "korva/frame/run_context.h"
#include "korva/frame/task_procedures.h"

namespace korva::frame {
namespace {
[[maybe_unused]] void notAvailable(RunContext& ctx, std::string_view keyword) {
  logLine(ctx, "! (" + std::string(keyword) + ") Task not available in this build");
}
}  // namespace
}  // namespace korva::frame

using korva::frame::notAvailable;

// ---- KILLORP ----
void korva::filedb::runKillOrphans(RunContext& ctx) { notAvailable(ctx, "KILLORP"); }

// ---- ADDMSNG, IMPORTALL ----
void korva::filedb::runAddMissing(RunContext& ctx, bool importAll) {
  notAvailable(ctx, importAll ? "IMPORTALL" : "ADDMSNG");
}

// ---- COMMENT ----
void korva::filedb::runComment(RunContext& ctx) { notAvailable(ctx, "COMMENT"); }

// ---- REARC ----
void korva::filedb::runRearc(RunContext& ctx) { notAvailable(ctx, "REARC"); }

// ---- MSGACT ----
void korva::bulletins::runMessageActivity(RunContext& ctx) { notAvailable(ctx, "MSGACT"); }

// ---- ALLFILE1..5, NEWFILE1..5 ----
void korva::bulletins::runListing(RunContext& ctx, int number, ListingKind kind) {
  notAvailable(ctx, (kind == ListingKind::kAll ? "ALLFILE" : "NEWFILE") + std::to_string(number));
}

// ---- DLREPORT, ULREPORT ----
void korva::bulletins::runDailyReport(RunContext& ctx, DailyReportKind kind) {
  notAvailable(ctx, kind == DailyReportKind::kDownloads ? "DLREPORT" : "ULREPORT");
}

// ---- UPLOAD, CARRIER, NEWUSER ----
void korva::users::runUserNotice(RunContext& ctx, NoticeKind, std::string_view name) {
  notAvailable(ctx, name);
}

// ---- SCANA ----
void korva::external::scanAreas(RunContext& ctx) { notAvailable(ctx, "SCANA"); }

// ---- SCANB ----
void korva::external::scanUploads(RunContext& ctx) { notAvailable(ctx, "SCANB"); }

// ---- SWITCH ----
void korva::external::switchMenus(RunContext& ctx) { notAvailable(ctx, "SWITCH"); }

// ---- ARCLOG ----
void korva::external::archiveLogFiles(RunContext& ctx) { notAvailable(ctx, "ARCLOG"); }

// ---- BACKUP ----
void korva::external::backupUserFiles(RunContext& ctx) { notAvailable(ctx, "BACKUP"); }

// ---- DAILY, WEEKLY, MONTHLY (control files) ----
void korva::external::runControlFile(RunContext& ctx, std::string_view path) {
  std::string tag = korva::frame::fileNamePart(path);
  tag = tag.substr(0, tag.find('.'));
  for (char& c : tag)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  notAvailable(ctx, tag.substr(0, 8));
}

// ---- scheduled maintenance ----
void korva::external::runScheduledMaintenance(RunContext& ctx) {
  // Only the lists whose flags are set would run; each says it cannot.
  if (ctx.configuration.runDaily) notAvailable(ctx, "DAILY");
  if (ctx.configuration.runWeekly) notAvailable(ctx, "WEEKLY");
  if (ctx.configuration.runMonthly) notAvailable(ctx, "MONTHLY");
}
