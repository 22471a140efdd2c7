// The file database's rows of the task table.
#pragma once

#include <array>
#include <string_view>

#include "common/keyword_catalogue.h"
#include "korva/filedb/tasks.h"
#include "korva/run/task_row.h"

namespace korva::filedb {

// Ties each keyword to the function that runs it. The lambdas give the tasks one common signature
// and ignore the text argument, since these tasks take what they need from the run context. Three
// pairs share a function and differ only in the flag: XDAYS passes false and XDAYSDL true to
// runKillAged, and likewise for ADDMSNG with IMPORTALL and DLCOUNT with FREQCOUNT. The array size
// is written out, so a new row needs the 16 raised or the table does not compile.
inline constexpr std::array<run::TaskRow, 16> kTaskRows{{
    {keyword::kRestore, [](RunContext& ctx, std::string_view) { runRestore(ctx); }},
    {keyword::kKillOrp, [](RunContext& ctx, std::string_view) { runKillOrphans(ctx); }},
    {keyword::kAddMsng, [](RunContext& ctx, std::string_view) { runAddMissing(ctx, false); }},
    {keyword::kImportAll, [](RunContext& ctx, std::string_view) { runAddMissing(ctx, true); }},
    {keyword::kXdays, [](RunContext& ctx, std::string_view) { runKillAged(ctx, false); }},
    {keyword::kXdaysDl, [](RunContext& ctx, std::string_view) { runKillAged(ctx, true); }},
    {keyword::kComment, [](RunContext& ctx, std::string_view) { runComment(ctx); }},
    {keyword::kBak, [](RunContext& ctx, std::string_view) { runBak(ctx); }},
    {keyword::kKillOld, [](RunContext& ctx, std::string_view) { runKillOld(ctx); }},
    {keyword::kAddHead, [](RunContext& ctx, std::string_view) { runAddHeaders(ctx); }},
    {keyword::kAbc, [](RunContext& ctx, std::string_view) { runAbc(ctx); }},
    {keyword::kDlCount, [](RunContext& ctx, std::string_view) { runDownloadCount(ctx, false); }},
    {keyword::kFreqCount, [](RunContext& ctx, std::string_view) { runDownloadCount(ctx, true); }},
    {keyword::kRearc, [](RunContext& ctx, std::string_view) { runRearchive(ctx); }},
    {keyword::kPack, [](RunContext& ctx, std::string_view) { runPack(ctx); }},
    {keyword::kKillHead, [](RunContext& ctx, std::string_view) { runKillHeaders(ctx); }},
}};

}  // namespace korva::filedb
