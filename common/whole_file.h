// Writing a file as a whole so that it is never seen half-written: the bytes
// go to a temporary file beside it, are synced, and the temporary is renamed
// over the file; the rename is made durable by syncing the directory.  On a
// failure the temporary is removed and the old file stays as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace korva {

// The temporary's name: `path` with the extension `temporaryExtension`
// (".$NC"), or with its last character changed when that would be `path`
// itself.
[[nodiscard]] std::string temporaryNameFor(std::string_view path, std::string_view temporaryExtension);

// Replaces (or creates) `path` with `bytes`.  Failures throw DosError with
// the code of the failed step; `tag` names the place for the error report.
void writeFileWhole(platform::FileSystem& fs, std::string_view path, std::span<const std::uint8_t> bytes,
                    std::string_view temporaryExtension, std::string_view tag);

// Syncs the directory that holds `path` (the current one for a bare name);
// a file system that cannot sync directories is not an error.
void syncDirectoryOf(platform::FileSystem& fs, std::string_view path);

}  // namespace korva
