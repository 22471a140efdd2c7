// ABC, PACK and KILLHEAD over the areas of a run.
#include "common/configuration.h"
#include "common/keyword_catalogue.h"
#include "korva/filedb/area_rebuilds.h"
#include "korva/filedb/task_support.h"
#include "korva/filedb/tasks.h"
#include "korva/radata/description_window.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"

namespace korva::filedb {
namespace {

// Serves both tasks, with the filter choosing which lines packArea drops. One description window
// is created up front and reused for each area, and the memory check comes before it so that a
// refused task touches nothing.
void packAreas(RunContext& ctx, PackFilter filter) {
  const bool pack = filter == PackFilter::kDropMarked;
  const std::string keyword(pack ? keyword::kPack : keyword::kKillHead);
  if (!enoughMemoryForWindow(ctx, keyword)) return;
  radata::DescriptionWindow window(ctx.files());
  run::showStep(ctx, pack ? "Packing file database" : "Removing headers from file listings");
  const auto site = siteOf(ctx);
  // Only PACK has an area map; for KILLHEAD the map stays empty and is not consulted, so it goes
  // over the whole range of areas.
  const auto map = pack ? taskAreaMap(ctx, area_map::kPack) : std::vector<std::uint8_t>{};
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    if (pack && !mapIncludes(ctx, map, n)) continue;
    // Numbers without an area record are passed over before the counter moves.
    if (!radata::loadFileArea(site, n)) continue;
    countArea(ctx, n);
    (void)packArea(site, n, filter, window, activityLog(ctx));
  }
  run::logLine(ctx, pack ? "(PACK) File database packed" : "(KILLHEAD) Headers removed from file listings");
}

}  // namespace

// Walks the areas from 1 to areaCount and sorts those that are in the ABC map and have a record.
// The result of an area is not looked at, so one that could not be sorted does not stop the rest,
// and the closing line is logged either way.
void runAbc(RunContext& ctx) {
  run::showStep(ctx, "Alphabetizing File Listings");
  const auto site = siteOf(ctx);
  const auto map = taskAreaMap(ctx, area_map::kAbc);
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    if (!mapIncludes(ctx, map, n) || !radata::loadFileArea(site, n)) continue;
    countArea(ctx, n);
    (void)alphabetizeArea(site, n, activityLog(ctx));
  }
  run::logLine(ctx, "(ABC) File listings alphabetized");
}

void runPack(RunContext& ctx) { packAreas(ctx, PackFilter::kDropMarked); }

void runKillHeaders(RunContext& ctx) { packAreas(ctx, PackFilter::kDropHeaderLines); }

}  // namespace korva::filedb
