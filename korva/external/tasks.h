// The tasks of the outside-programs subsystem that the task table calls.
#pragma once

#include <string_view>

namespace korva::run {
struct RunContext;
}

namespace korva::external {
using run::RunContext;

// ARCLOG: each configured log file into a dated archive (and the monthly
// one).
void archiveLogFiles(RunContext& ctx);
// BACKUP: a copy of USERS.BBS, USERSXI.BBS and USERSIDX.BBS into a dated
// archive (and the monthly one).
void backupUserFiles(RunContext& ctx);

// SWITCH: copies a randomly chosen candidate of each group of MENSCR.CTL
// over the group's target.
void switchMenus(RunContext& ctx);

// Runs the commands of one control file (the keywords DAILY, WEEKLY and
// MONTHLY give systemPath + "daily.ctl" and so on).
void runControlFile(RunContext& ctx, std::string_view path);

// DAILY, WEEKLY, MONTHLY: the keyword's heading, then its control file,
// without any test of day or flag.
void runMaintenanceKeyword(RunContext& ctx, std::string_view keyword);

// The daily, weekly and monthly control files of configured mode, under
// their flags and the Sunday and first-of-month rules of the run's clock.
void runScheduledMaintenance(RunContext& ctx);

// SCANA: the archives in the directories of the areas of area map 10 that
// the scan list does not hold yet; the list is pruned afterwards.
void runScanAreas(RunContext& ctx);
// SCANB: the archives that the RemoteAccess log records as uploads.
void runScanUploads(RunContext& ctx);

}  // namespace korva::external
