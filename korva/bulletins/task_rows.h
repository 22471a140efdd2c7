// The bulletins' rows of the task table.
#pragma once

#include <array>
#include <string_view>

#include "common/configuration.h"
#include "common/keyword_catalogue.h"
#include "korva/bulletins/tasks.h"
#include "korva/run/task_row.h"

namespace korva::bulletins {

namespace task_rows {

// The kind and listing number are template arguments, so each instantiation is a plain function of
// the two parameters a table row calls with. For example, listing<ListingKind::kNew, 3> calls
// runListing with kNew and 3. The keyword is left unnamed because the arguments already settle
// which listing is written.
template <ListingKind kind, unsigned x>
void listing(RunContext& ctx, std::string_view) {
  runListing(ctx, kind, x);
}

// Unlike the listings, this passes the row's keyword on, since runUserBulletin needs it for its
// log lines and for creating the bulletin pair.
template <RankOrder order, UserRankField field>
void userBulletin(RunContext& ctx, std::string_view keyword) {
  // Indexed by the numeric values of RankOrder and then UserRankField, so the titles must stand in
  // the order of those enumerators in tasks.h. kLow is 1 and kMessagesPosted is 2, which gives
  // "Low Posters". Reordering either enum would still compile but put the wrong title on a
  // bulletin.
  constexpr std::string_view kTitles[2][4] = {
      {"Top Uploaders", "Top Downloaders", "Top Posters", "Top Callers"},
      {"Low Uploaders", "Low Downloaders", "Low Posters", "Low Callers"}};
  runUserBulletin(ctx, order, field, kTitles[static_cast<int>(order)][static_cast<int>(field)], keyword);
}

}  // namespace task_rows

// The row count is part of the type: a 25th row does not compile until the 24 is raised. The
// lambdas capture nothing and only drop the keyword or add fixed arguments, which lets the whole
// table be a constant.
inline constexpr std::array<run::TaskRow, 24> kTaskRows{{
    {keyword::kFileRpt, [](RunContext& ctx, std::string_view) { runFileReport(ctx); }},
    {keyword::kMsgAct, [](RunContext& ctx, std::string_view) { runMessageUsage(ctx); }},
    {keyword::kAllfile1, task_rows::listing<ListingKind::kAll, 1>},
    {keyword::kAllfile2, task_rows::listing<ListingKind::kAll, 2>},
    {keyword::kAllfile3, task_rows::listing<ListingKind::kAll, 3>},
    {keyword::kAllfile4, task_rows::listing<ListingKind::kAll, 4>},
    {keyword::kAllfile5, task_rows::listing<ListingKind::kAll, 5>},
    {keyword::kNewfile1, task_rows::listing<ListingKind::kNew, 1>},
    {keyword::kNewfile2, task_rows::listing<ListingKind::kNew, 2>},
    {keyword::kNewfile3, task_rows::listing<ListingKind::kNew, 3>},
    {keyword::kNewfile4, task_rows::listing<ListingKind::kNew, 4>},
    {keyword::kNewfile5, task_rows::listing<ListingKind::kNew, 5>},
    {keyword::kDlReport,
     [](RunContext& ctx, std::string_view) { runDailyReport(ctx, TransferDirection::kDownloads); }},
    {keyword::kUlReport,
     [](RunContext& ctx, std::string_view) { runDailyReport(ctx, TransferDirection::kUploads); }},
    {keyword::kTopUl, task_rows::userBulletin<RankOrder::kTop, UserRankField::kUploads>},
    {keyword::kTopDl, task_rows::userBulletin<RankOrder::kTop, UserRankField::kDownloads>},
    {keyword::kTopPost, task_rows::userBulletin<RankOrder::kTop, UserRankField::kMessagesPosted>},
    {keyword::kTopCall, task_rows::userBulletin<RankOrder::kTop, UserRankField::kCalls>},
    {keyword::kLowUl, task_rows::userBulletin<RankOrder::kLow, UserRankField::kUploads>},
    {keyword::kLowDl, task_rows::userBulletin<RankOrder::kLow, UserRankField::kDownloads>},
    {keyword::kLowPost, task_rows::userBulletin<RankOrder::kLow, UserRankField::kMessagesPosted>},
    {keyword::kLowCall, task_rows::userBulletin<RankOrder::kLow, UserRankField::kCalls>},
    {keyword::kTopFile,
     [](RunContext& ctx, std::string_view) {
       // The plural name is passed as a literal; the keyword the row receives is ignored.
       runFileBulletin(ctx, RankOrder::kTop, area_map::kTopFile, "Top Files", "TOPFILES");
     }},
    {keyword::kLowFile,
     [](RunContext& ctx, std::string_view) {
       runFileBulletin(ctx, RankOrder::kLow, area_map::kLowFile, "Low Files", "LOWFILES");
     }},
}};

}  // namespace korva::bulletins
