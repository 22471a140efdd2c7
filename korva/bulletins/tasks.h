// The bulletin tasks: each writes one bulletin pair (path.asc and path.ans)
// through the bulletin writer.
#pragma once

#include <string_view>

namespace korva::run {
struct RunContext;
}

namespace korva::bulletins {
using run::RunContext;

enum class RankOrder { kTop, kLow };
enum class UserRankField { kUploads, kDownloads, kMessagesPosted, kCalls };
enum class ListingKind { kAll, kNew };
enum class TransferDirection { kUploads, kDownloads };

void runFileReport(RunContext& ctx);    // FILERPT
void runMessageUsage(RunContext& ctx);  // MSGACT
// ULREPORT (uploads) and DLREPORT (downloads).
void runDailyReport(RunContext& ctx, TransferDirection direction);
// TOPUL .. LOWCALL: title such as "Top Uploaders", keyword such as "TOPUL".
void runUserBulletin(RunContext& ctx, RankOrder order, UserRankField field, std::string_view title,
                     std::string_view keyword);
// TOPFILE, LOWFILE: areaMap 16 or 17, title "Top Files" / "Low Files",
// name "TOPFILES" / "LOWFILES".
void runFileBulletin(RunContext& ctx, RankOrder order, int areaMap, std::string_view title,
                     std::string_view name);

// ALLFILE1-5 (kind all) and NEWFILE1-5 (kind new): listing x, 1 to 5.
void runListing(RunContext& ctx, ListingKind kind, unsigned x);

}  // namespace korva::bulletins
