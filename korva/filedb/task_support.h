// What the file database tasks take from the run: where the database lies,
// which areas a task covers, and the counter on the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korva/filedb/area_rebuilds.h"
#include "korva/radata/file_database.h"

namespace korva::run {
struct RunContext;
}

namespace korva::filedb {

using run::RunContext;

// The file database of the run: CONFIG.RA's fileBasePath, RemoteAccess's
// FILES.RA and the run's valid-area list.
[[nodiscard]] radata::FileDatabaseSite siteOf(RunContext& ctx);

// Area map k of the configuration file, read once for a task.
[[nodiscard]] std::vector<std::uint8_t> taskAreaMap(RunContext& ctx, std::size_t k);
[[nodiscard]] bool mapIncludes(RunContext& ctx, const std::vector<std::uint8_t>& map, unsigned area);

// showCounter with n at the current cursor position.
void countArea(RunContext& ctx, unsigned n);

// Lines that the per-area work wants in the activity log.
[[nodiscard]] LogSink activityLog(RunContext& ctx);

// Enough memory for the window: otherwise the "Insufficient memory" line of
// the task (keyword) is logged and false returned.
[[nodiscard]] bool enoughMemoryForWindow(RunContext& ctx, std::string_view keyword);

}  // namespace korva::filedb
