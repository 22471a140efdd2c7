// Files written whole and made durable.
//
// A file is never seen half-written and a power loss leaves it wholly old or
// wholly new: the bytes go to a temporary file beside it, are flushed, and
// the temporary is renamed over the file; the rename is made durable by
// syncing the directory.  On a failure the temporary is removed and the old
// file stays as it was.  A directory sync that fails on a file system that
// can sync directories is the failure of the step that needed it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/system.h"

namespace korva {

// The temporary's name: `path` with the extension `temporaryExtension`
// (".$NC"), or with its last character changed when that would be `path`
// itself.
[[nodiscard]] std::string temporaryNameFor(std::string_view path, std::string_view temporaryExtension);

// Replaces (or creates) `path` with `bytes`.  Failures throw DosError with
// the code of the failed step; `tag` names the place for the error report.
void writeFileWhole(platform::FileSystem& fs, std::string_view path, std::span<const std::uint8_t> bytes,
                    std::string_view temporaryExtension, platform::ErrorTag tag);
inline void writeFileWhole(platform::FileSystem& fs, std::string_view path, std::string_view text,
                           std::string_view temporaryExtension, platform::ErrorTag tag) {
  writeFileWhole(
      fs, path,
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
      temporaryExtension, tag);
}

// The byte of a file replaced through updateFileWhole that its updaters lock
// (far beyond any data, below the activity log's append-turn byte and the
// sharing sentinel).
inline constexpr std::uint64_t kUpdateTurnOffset = 0x1800000000000000ull;

// What an update makes of a file's present content (empty for a file that
// is missing or was just made).
using FileUpdate = std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t> present)>;

// Replaces `path` whole (as writeFileWhole) with what `update` makes of the
// content it has, read under a region lock on the file that every updater
// takes: two programs updating one file at the same moment each see the
// other's change, and neither loses it.  A file that is missing is made
// empty first, so that there is a file to lock.  A lock that another
// updater holds is waited for (`clock`'s pauses, about ten seconds); one not
// had in that time is 33, and the file stays as it was.  Other failures throw
// DosError (`tag`).
[[nodiscard]] platform::DosStatus updateFileWhole(platform::FileSystem& fs, platform::Clock& clock,
                                                  std::string_view path, const FileUpdate& update,
                                                  std::string_view temporaryExtension,
                                                  platform::ErrorTag tag);

// The whole content of a file; a missing file is 2, a failed read its code.
[[nodiscard]] platform::DosResult<std::vector<std::uint8_t>> readFileWhole(platform::FileSystem& fs,
                                                                           std::string_view path);

// The directory that holds `path` (the current one for a bare name).
[[nodiscard]] std::string directoryOf(platform::FileSystem& fs, std::string_view path);

// Syncs the directory that holds `path`, so that a name made, renamed or
// removed there stays after a power loss.
[[nodiscard]] platform::DosStatus syncDirectoryOf(platform::FileSystem& fs, std::string_view path);

// Forces a file that an outside program wrote (an archive) to the disk, and
// its name with it: opens it, flushes it and syncs its directory.  Before the
// system removes what the file now holds in its place.
[[nodiscard]] platform::DosStatus makeDurable(platform::FileSystem& fs, std::string_view path);

}  // namespace korva
