// Start-up recovery of the file database: areas whose rebuild a previous run
// left half-switched are finished or undone (radata/area_rebuild.h), and
// backups it left half-renamed are finished (area_backups.h), and archives
// it left half-converted are settled (rearchive_journal.h), before any task
// runs, each with one activity-log line.
#pragma once

namespace korva::run {
struct RunContext;
}

namespace korva::filedb {

void recoverFileDatabase(run::RunContext& ctx);

}  // namespace korva::filedb
