/*
 * Confines the steps that can fail to a temporary, so that the target changes in a single rename.
 * writeFileWhole gets the name from temporaryNameFor and calls syncDirectoryOf last, once the new
 * content is in place.
 */
#include "common/whole_file.h"

#include "common/text.h"
#include "platform/dos_error.h"

namespace korva {

std::string temporaryNameFor(std::string_view path, std::string_view temporaryExtension) {
  std::string temporary = replaceExtension(path, temporaryExtension);
  // Compared without case, as DOS names are: "A.$$$" with ".$$$" becomes "A.$$~".
  if (upperCase(temporary) == upperCase(path)) temporary.back() = temporary.back() == '$' ? '~' : '$';
  return temporary;
}

void syncDirectoryOf(platform::FileSystem& fs, std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/:");
  if (separator == std::string_view::npos) {
    (void)fs.syncDirectory(fs.currentDirectory());
    return;
  }
  // A root keeps its separator ("C:\", "/"); "D:" is the current directory of D.
  const bool root = separator == 0 || path[separator] == ':' || (separator == 2 && path[1] == ':');
  (void)fs.syncDirectory(path.substr(0, root ? separator + 1 : separator));
}

void writeFileWhole(platform::FileSystem& fs, std::string_view path, std::span<const std::uint8_t> bytes,
                    std::string_view temporaryExtension, std::string_view tag) {
  const std::string temporary = temporaryNameFor(path, temporaryExtension);
  try {
    auto file =
        fs.create(temporary, platform::OpenMode{platform::Access::kReadWrite, platform::Share::kDenyNone})
            .orThrow(tag);
    file->writeAll(bytes, tag);
    // Flushing and closing come before the rename, so a late write error still leaves the old
    // file.
    file->flush().orThrow(tag);
    file->close().orThrow(tag);
    fs.rename(temporary, path).orThrow(tag);
  } catch (const platform::DosError&) {
    (void)fs.remove(temporary);
    // The result of the removal is dropped so that the caller sees the first error.
    throw;
  }
  // Outside the try, because after the rename no temporary is left to remove.
  syncDirectoryOf(fs, path);
}

}  // namespace korva
