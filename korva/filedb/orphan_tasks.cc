// KILLORP over the areas of a run.
#include "common/configuration.h"
#include "korva/filedb/orphans.h"
#include "korva/filedb/task_support.h"
#include "korva/filedb/tasks.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"

namespace korva::filedb {

// Walks the areas from 1 to areaCount and hands each one that the KILLORP map includes, and whose
// record loads, to markOrphanedEntries with the directory from that record. The returned count is
// dropped, so an area skipped there does not stop the run.
void runKillOrphans(RunContext& ctx) {
  run::showStep(ctx, "Marking orphaned files for deletion");
  const auto site = siteOf(ctx);
  const auto map = taskAreaMap(ctx, area_map::kKillOrp);
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    if (!mapIncludes(ctx, map, n)) continue;
    const auto area = radata::loadFileArea(site, n);
    if (!area) continue;
    countArea(ctx, n);
    (void)markOrphanedEntries(site, n, area->filePath.text(), activityLog(ctx));
  }
  run::logLine(ctx, "(KILLORP) Orphaned file entries marked for deletion");
}

}  // namespace korva::filedb
