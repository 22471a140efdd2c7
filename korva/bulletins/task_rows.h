// The bulletins' rows of the task table.
#pragma once

#include <array>
#include <string_view>

#include "common/configuration.h"
#include "korva/bulletins/tasks.h"
#include "korva/run/task_row.h"

namespace korva::bulletins {

namespace task_rows {

// Kind and number are template arguments because a row's function receives only the context and
// the keyword. Each ALLFILE and NEWFILE row therefore gets its own instance, and the unnamed
// keyword is dropped since runListing takes just the kind and x.
template <ListingKind kind, unsigned x>
void listing(RunContext& ctx, std::string_view) {
  runListing(ctx, kind, x);
}

// Serves the eight user rows. Unlike the other rows' functions it passes the keyword on, because
// runUserBulletin puts it in its log lines.
template <RankOrder order, UserRankField field>
void userBulletin(RunContext& ctx, std::string_view keyword) {
  // The first index follows RankOrder and the second UserRankField, in the order tasks.h declares
  // them, so reordering either enumeration without this table gives wrong titles. LOWDL has order
  // 1 and field 1 and gets "Low Downloaders".
  constexpr std::string_view kTitles[2][4] = {
      {"Top Uploaders", "Top Downloaders", "Top Posters", "Top Callers"},
      {"Low Uploaders", "Low Downloaders", "Low Posters", "Low Callers"}};
  runUserBulletin(ctx, order, field, kTitles[static_cast<int>(order)][static_cast<int>(field)], keyword);
}

}  // namespace task_rows

// The size must be kept in step with the rows: one row too many does not compile, while one too
// few leaves a value-initialised row at the end.
inline constexpr std::array<run::TaskRow, 24> kTaskRows{{
    {"FILERPT", [](RunContext& ctx, std::string_view) { runFileReport(ctx); }},
    {"MSGACT", [](RunContext& ctx, std::string_view) { runMessageUsage(ctx); }},
    {"ALLFILE1", task_rows::listing<ListingKind::kAll, 1>},
    {"ALLFILE2", task_rows::listing<ListingKind::kAll, 2>},
    {"ALLFILE3", task_rows::listing<ListingKind::kAll, 3>},
    {"ALLFILE4", task_rows::listing<ListingKind::kAll, 4>},
    {"ALLFILE5", task_rows::listing<ListingKind::kAll, 5>},
    {"NEWFILE1", task_rows::listing<ListingKind::kNew, 1>},
    {"NEWFILE2", task_rows::listing<ListingKind::kNew, 2>},
    {"NEWFILE3", task_rows::listing<ListingKind::kNew, 3>},
    {"NEWFILE4", task_rows::listing<ListingKind::kNew, 4>},
    {"NEWFILE5", task_rows::listing<ListingKind::kNew, 5>},
    {"DLREPORT",
     [](RunContext& ctx, std::string_view) { runDailyReport(ctx, TransferDirection::kDownloads); }},
    {"ULREPORT", [](RunContext& ctx, std::string_view) { runDailyReport(ctx, TransferDirection::kUploads); }},
    {"TOPUL", task_rows::userBulletin<RankOrder::kTop, UserRankField::kUploads>},
    {"TOPDL", task_rows::userBulletin<RankOrder::kTop, UserRankField::kDownloads>},
    {"TOPPOST", task_rows::userBulletin<RankOrder::kTop, UserRankField::kMessagesPosted>},
    {"TOPCALL", task_rows::userBulletin<RankOrder::kTop, UserRankField::kCalls>},
    {"LOWUL", task_rows::userBulletin<RankOrder::kLow, UserRankField::kUploads>},
    {"LOWDL", task_rows::userBulletin<RankOrder::kLow, UserRankField::kDownloads>},
    {"LOWPOST", task_rows::userBulletin<RankOrder::kLow, UserRankField::kMessagesPosted>},
    {"LOWCALL", task_rows::userBulletin<RankOrder::kLow, UserRankField::kCalls>},
    {"TOPFILE",
     [](RunContext& ctx, std::string_view) {
       // The name handed on is TOPFILES, not the row's own TOPFILE, so a change to one spelling
       // does not carry over to the other.
       runFileBulletin(ctx, RankOrder::kTop, area_map::kTopFile, "Top Files", "TOPFILES");
     }},
    {"LOWFILE",
     [](RunContext& ctx, std::string_view) {
       runFileBulletin(ctx, RankOrder::kLow, area_map::kLowFile, "Low Files", "LOWFILES");
     }},
}};

}  // namespace korva::bulletins
