/*
 * Small adapters between the run's context and the area work, so that the tasks need not pick the
 * paths, area count and log out of the context themselves. A task typically takes the site and its
 * area map once, then asks the map about each area number and shows the number as it goes.
 */
#include "korva/filedb/task_support.h"

#include "common/configuration.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/radata/description_window.h"

namespace korva::filedb {

radata::FileDatabaseSite siteOf(RunContext& ctx) {
  return radata::FileDatabaseSite{ctx.files(), ctx.configRa.fileBasePath.text(), ctx.raDirectory + "FILES.RA",
                                  ctx.validAreaListPath};
}

std::vector<std::uint8_t> taskAreaMap(RunContext& ctx, std::size_t k) {
  return readAreaMap(ctx.files(), ctx.configurationPath, k, ctx.configurationHeader.areaMapBytes);
}

bool mapIncludes(RunContext& ctx, const std::vector<std::uint8_t>& map, unsigned area) {
  return isAreaIncluded(map, area, ctx.areaCount);
}

void countArea(RunContext& ctx, unsigned n) {
  run::showCounter(ctx, run::cursorColumn(ctx), run::cursorRow(ctx), std::to_string(n));
}

// The sink keeps a reference to the context, so it must not outlive the run it was made for.
LogSink activityLog(RunContext& ctx) {
  return [&ctx](std::string_view line) { run::logLine(ctx, line); };
}

bool enoughMemoryForWindow(RunContext& ctx, std::string_view keyword) {
  const std::uint64_t free = ctx.platform.environment.freeMemory();
  // Exactly the window's size is enough; one byte less is refused.
  if (free >= radata::DescriptionWindow::kSize) return true;
  run::logLine(ctx, "(" + std::string(keyword) + ") ! Insufficient memory - Only " + std::to_string(free) +
                          " bytes available, need" + " at least " + "16384");
  return false;
}

}  // namespace korva::filedb
