// BAK and RESTORE on one area: the three files copied to and from the .BAK
// copies beside them, each set replaced only whole.
#pragma once

#include <cstddef>
#include <string_view>

#include "korva/filedb/area_rebuilds.h"
#include "korva/radata/file_database.h"
#include "platform/file_system.h"

namespace korva::filedb {

// Copies HDR, IDX and TXT of area n to HDR\FDB<n>.BAK, IDX\... and TXT\...:
// each under a work name first (.BK$), renamed over the backups only when
// all three copies succeeded; otherwise the earlier backups stay and one
// "! (BAK)" line is logged.  While the renames are under way the mark
// HDR\FDB<n>.BKJ exists.
void backupAreaFiles(const radata::FileDatabaseSite& site, unsigned n, const LogSink& log);

// Finishes the renames of every backup whose mark a run left behind (its
// three work files were whole before the mark was made), with one log line
// an area.  Returns the number of areas handled.
std::size_t recoverInterruptedBackups(platform::FileSystem& files, std::string_view fileBasePath,
                                      const LogSink& log);

// Puts the three .BAK files of area n back in place through the rebuild
// switch.  No backup at all: nothing happens.  An incomplete or unreadable
// set: the live files stay and one "! (RESTORE)" line is logged.
void restoreAreaFiles(const radata::FileDatabaseSite& site, unsigned n, const LogSink& log);

}  // namespace korva::filedb
