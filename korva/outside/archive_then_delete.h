// Adding a file to an archive and deleting it afterwards, for the tasks that
// archive what they wrote or collected (the listings, ARCLOG, BACKUP).
//
// A file is deleted only when the archive evidently took it: the archiver
// ran and ended with errorlevel 0, the archive exists, and it holds a file
// of that name and size (the member is extracted and looked at, as REARC
// checks its new archives).  Time stamps are not weighed: a DOS program
// that writes local time on a host on UTC gives a log a time ahead of the
// clock.  A missing archiver, an archive type without an archiver entry, or
// an archiver that reports success without writing leaves the file where
// it is.
#pragma once

#include <cstdint>
#include <string_view>

#include "korva/outside/archivers.h"

namespace korva::run {
struct RunContext;
}

namespace korva::external {

// True when `archive` holds a member named as the file `path` with the
// file's size.
[[nodiscard]] bool archiveHoldsFile(run::RunContext& ctx, std::string_view archive, const ArchiverUse& use,
                                    std::string_view path);

// Adds the file `path` to `archive` through the run's archivers for `use`
// ("(ARCLOG)" with the log file archive type, and the like) and tells
// whether the archive took it.
[[nodiscard]] bool addedToArchive(run::RunContext& ctx, std::string_view archive, std::string_view path,
                                  const ArchiverUse& use);

// Adds the file `path` to `archive` and, when `deleteAfterwards` is set and
// the archive took it, deletes the file.
void archiveThenDelete(run::RunContext& ctx, std::string_view archive, std::string_view path,
                       const ArchiverUse& use, bool deleteAfterwards);

}  // namespace korva::external
