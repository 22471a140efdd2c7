// KILLORP on one area: file entries whose files are gone from the area's
// directory are marked for deletion, in place, by their attribute byte alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "korva/filedb/area_rebuilds.h"
#include "korva/radata/file_database.h"

namespace korva::filedb {

// Marks every file entry of area n whose name no plain file of `directory`
// has (without regard to letter case; hidden files and directories do not
// count).  Header lines and entries already marked stay as they are.  A
// directory that cannot be listed (missing, unmounted, unreadable) leaves
// the area alone with the line "! (KILLORP) Area #n: directory <path> not
// found, skipping" and gives nothing; so does an area that another copy of
// the program holds (radata/area_hold.h), with "(KILLORP) Area #n is in
// use, skipping".  Returns the number of entries marked.
std::optional<std::uint64_t> markOrphanedEntries(const radata::FileDatabaseSite& site, unsigned area,
                                                 std::string_view directory, const LogSink& log);

}  // namespace korva::filedb
