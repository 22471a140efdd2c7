// The outside-programs subsystem's rows of the task table.
#pragma once

#include <array>
#include <string_view>

#include "korva/external/tasks.h"
#include "korva/run/task_row.h"

namespace korva::external {

// Maps each keyword to the function that carries out its task. The three maintenance rows share
// one function and pass the keyword on, since it selects the control file; the lambdas drop the
// keyword their tasks do not need.
inline constexpr std::array<run::TaskRow, 8> kTaskRows{{
    {"SWITCH", [](RunContext& ctx, std::string_view) { switchMenus(ctx); }},
    {"SCANA", [](RunContext& ctx, std::string_view) { runScanAreas(ctx); }},
    {"SCANB", [](RunContext& ctx, std::string_view) { runScanUploads(ctx); }},
    {"BACKUP", [](RunContext& ctx, std::string_view) { backupUserFiles(ctx); }},
    {"DAILY", runMaintenanceKeyword},
    {"WEEKLY", runMaintenanceKeyword},
    {"MONTHLY", runMaintenanceKeyword},
    {"ARCLOG", [](RunContext& ctx, std::string_view) { archiveLogFiles(ctx); }},
}};

}  // namespace korva::external
