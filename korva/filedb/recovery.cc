#include "korva/filedb/recovery.h"

#include "korva/filedb/area_backups.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/radata/area_rebuild.h"

namespace korva::filedb {

void recoverFileDatabase(run::RunContext& ctx) {
  const std::string base = ctx.configRa.fileBasePath.text();
  if (base.empty()) return;
  const auto log = [&ctx](std::string_view line) { run::logLine(ctx, line); };
  (void)radata::recoverInterruptedRebuilds(ctx.files(), base, log);
  (void)recoverInterruptedBackups(ctx.files(), base, log);
}

}  // namespace korva::filedb
