// The task procedures that the dispatch table of korva calls, one per task,
// each in the namespace of its subsystem.  A task opens the files it needs,
// does its work, logs a summary line and closes its files before it returns;
// a failure it expects is logged and the task returns.
#pragma once

#include <string_view>

namespace korva::frame {
struct RunContext;
}

namespace korva::filedb {
using frame::RunContext;

void runRestore(RunContext& ctx);                           // RESTORE
void runBak(RunContext& ctx);                               // BAK
void runKillOrphans(RunContext& ctx);                       // KILLORP
void runAddMissing(RunContext& ctx, bool importAll);        // ADDMSNG (false), IMPORTALL (true)
void runKillAged(RunContext& ctx, bool onlyNotDownloaded);  // XDAYS (false), XDAYSDL (true)
void runComment(RunContext& ctx);                           // COMMENT
void runKillOld(RunContext& ctx);                           // KILLOLD
void runAddHeaders(RunContext& ctx);                        // ADDHEAD
void runAbc(RunContext& ctx);                               // ABC
void runDownloadCount(RunContext& ctx, bool fileRequests);  // DLCOUNT (false), FREQCOUNT (true)
void runRearc(RunContext& ctx);                             // REARC
void runPack(RunContext& ctx);                              // PACK
void runKillHeaders(RunContext& ctx);                       // KILLHEAD
}  // namespace korva::filedb

namespace korva::bulletins {
using frame::RunContext;

enum class ListingKind { kAll, kNew };
enum class RankOrder { kTop, kLow };
enum class UserRankField { kUploads, kDownloads, kMessagesPosted, kCalls };
enum class DailyReportKind { kDownloads = 1, kUploads = 2 };

void runFileReport(RunContext& ctx);       // FILERPT
void runMessageActivity(RunContext& ctx);  // MSGACT
// Listing `number` (1 to 5) of the kind: ALLFILEx / NEWFILEx.
void runListing(RunContext& ctx, int number, ListingKind kind);
void runDailyReport(RunContext& ctx, DailyReportKind kind);  // DLREPORT, ULREPORT
// TOPUL .. LOWCALL: title such as "Top Uploaders", keyword such as "TOPUL".
void runUserBulletin(RunContext& ctx, RankOrder order, UserRankField field, std::string_view title,
                     std::string_view keyword);
// TOPFILE, LOWFILE: areaMap 16 or 17, title "Top Files" / "Low Files",
// name "TOPFILES" / "LOWFILES".
void runFileBulletin(RunContext& ctx, RankOrder order, int areaMap, std::string_view title,
                     std::string_view name);
}  // namespace korva::bulletins

namespace korva::users {
using frame::RunContext;

enum class NoticeKind { kUploaders = 1, kDroppedCarrier = 2, kNewUsers = 3 };

void runClean(RunContext& ctx);  // CLEAN
// UPLOAD, CARRIER, NEWUSER: name is the keyword ("UPLOAD", ...).
void runUserNotice(RunContext& ctx, NoticeKind kind, std::string_view name);
}  // namespace korva::users

namespace korva::external {
using frame::RunContext;

void scanAreas(RunContext& ctx);        // SCANA
void scanUploads(RunContext& ctx);      // SCANB
void switchMenus(RunContext& ctx);      // SWITCH
void archiveLogFiles(RunContext& ctx);  // ARCLOG
void backupUserFiles(RunContext& ctx);  // BACKUP
// Runs the commands of one control file (DAILY, WEEKLY, MONTHLY keywords and
// the scheduled maintenance).
void runControlFile(RunContext& ctx, std::string_view path);
// The daily, weekly and monthly control files under their flags and dates
// (configured mode, after the tasks).
void runScheduledMaintenance(RunContext& ctx);
}  // namespace korva::external
