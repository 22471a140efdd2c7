// Adding a file to an archive and deleting it afterwards, for the tasks that
// archive what they wrote or collected (the listings, ARCLOG, BACKUP).
//
// A file is deleted only when the archive evidently took it: the archiver
// ran and ended with errorlevel 0, and the archive exists and is not older
// than the file (to the two seconds of a DOS stamp).  A missing archiver, an
// archive type without an archiver entry, or an archiver that reports
// success without writing leaves the file where it is.
#pragma once

#include <cstdint>
#include <string_view>

namespace korva::run {
struct RunContext;
}

namespace korva::external {

// Adds `files` to `archive` through the run's archivers under `tag`
// ("(ARCLOG)" and the like) and tells whether the archive took them.
// `newestSource` is the stamp of the newest file added.
[[nodiscard]] bool addedToArchive(run::RunContext& ctx, std::string_view archive, std::string_view files,
                                  std::string_view tag, std::uint32_t newestSource);

// Adds the file `path` to `archive` and, when `deleteAfterwards` is set and
// the archive took it, deletes the file.
void archiveThenDelete(run::RunContext& ctx, std::string_view archive, std::string_view path,
                       std::string_view tag, bool deleteAfterwards);

}  // namespace korva::external
