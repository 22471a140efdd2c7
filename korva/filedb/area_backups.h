// BAK and RESTORE on one area: the three files copied to and from the .BAK
// copies beside them, each set replaced only whole.
#pragma once

#include "korva/filedb/area_rebuilds.h"
#include "korva/radata/file_database.h"

namespace korva::filedb {

// Copies HDR, IDX and TXT of area n to HDR\FDB<n>.BAK, IDX\... and TXT\...:
// each under a work name first (.BK$), renamed over the backups only when
// all three copies succeeded; otherwise the earlier backups stay and one
// "! (BAK)" line is logged.
void backupAreaFiles(const radata::FileDatabaseSite& site, unsigned n, const LogSink& log);

// Puts the three .BAK files of area n back in place through the rebuild
// switch.  No backup at all: nothing happens.  An incomplete or unreadable
// set: the live files stay and one "! (RESTORE)" line is logged.
void restoreAreaFiles(const radata::FileDatabaseSite& site, unsigned n, const LogSink& log);

}  // namespace korva::filedb
