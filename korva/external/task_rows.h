// The outside-programs subsystem's rows of the task table.
#pragma once

#include <array>
#include <string_view>

#include "common/keyword_catalogue.h"
#include "korva/external/tasks.h"
#include "korva/run/task_row.h"

namespace korva::external {

// The rows share one call shape, a context and the keyword. Tasks that need no keyword are wrapped
// in lambdas that drop it; the three maintenance keywords share one function, which is passed the
// keyword and so can tell which of them it serves.
inline constexpr std::array<run::TaskRow, 8> kTaskRows{{
    {keyword::kSwitch, [](RunContext& ctx, std::string_view) { switchMenus(ctx); }},
    {keyword::kScanA, [](RunContext& ctx, std::string_view) { runScanAreas(ctx); }},
    {keyword::kScanB, [](RunContext& ctx, std::string_view) { runScanUploads(ctx); }},
    {keyword::kBackup, [](RunContext& ctx, std::string_view) { backupUserFiles(ctx); }},
    {keyword::kDaily, runMaintenanceKeyword},
    {keyword::kWeekly, runMaintenanceKeyword},
    {keyword::kMonthly, runMaintenanceKeyword},
    {keyword::kArcLog, [](RunContext& ctx, std::string_view) { archiveLogFiles(ctx); }},
}};

}  // namespace korva::external
