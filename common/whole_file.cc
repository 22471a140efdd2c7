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

std::string directoryOf(platform::FileSystem& fs, std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/:");
  if (separator == std::string_view::npos) return fs.currentDirectory();
  // A root keeps its separator ("C:\", "/"); "D:" is the current directory of D.
  const bool root = separator == 0 || path[separator] == ':' || (separator == 2 && path[1] == ':');
  return std::string(path.substr(0, root ? separator + 1 : separator));
}

platform::DosStatus syncDirectoryOf(platform::FileSystem& fs, std::string_view path) {
  return fs.syncDirectory(directoryOf(fs, path));
}

platform::DosStatus makeDurable(platform::FileSystem& fs, std::string_view path) {
  auto file = fs.open(path, {platform::Access::kRead, platform::Share::kDenyNone});
  if (!file) return file.code();
  if (auto flushed = (*file)->flush(); !flushed) return flushed;
  if (auto closed = (*file)->close(); !closed) return closed;
  return syncDirectoryOf(fs, path);
}

platform::DosResult<std::vector<std::uint8_t>> readFileWhole(platform::FileSystem& fs,
                                                             std::string_view path) {
  auto file = fs.open(path, {platform::Access::kRead, platform::Share::kDenyNone});
  if (!file) return platform::DosStatus(file.code());
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> block(1 << 16);
  for (;;) {
    auto got = (*file)->read(block);
    if (!got) return platform::DosStatus(got.code());
    if (*got == 0) break;
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got));
  }
  return bytes;
}

void writeFileWhole(platform::FileSystem& fs, std::string_view path, std::span<const std::uint8_t> bytes,
                    std::string_view temporaryExtension, platform::ErrorTag tag) {
  constexpr platform::OpenMode kMode{platform::Access::kReadWrite, platform::Share::kDenyNone};
  // The temporary is a new file of this writer's own: another copy replacing
  // the same file at the same moment writes under the next free variant of
  // the name (its last character a digit).  With every variant taken (left
  // by dead runs), the first is taken over.
  std::string temporary = temporaryNameFor(path, temporaryExtension);
  auto made = fs.createNew(temporary, kMode);
  for (char digit = '0'; !made && made.code() == platform::dos::kFileExists && digit <= '9'; ++digit) {
    std::string variant = temporaryNameFor(path, temporaryExtension);
    variant.back() = digit;
    if (upperCase(variant) == upperCase(path)) continue;
    made = fs.createNew(variant, kMode);
    if (made) temporary = std::move(variant);
  }
  if (!made && made.code() == platform::dos::kFileExists) {
    temporary = temporaryNameFor(path, temporaryExtension);
    made = fs.create(temporary, kMode);
  }
  try {
    auto file = std::move(made).orThrow(tag);
    file->writeAll(bytes, tag);
    file->flush().orThrow(tag);
    file->close().orThrow(tag);
    fs.rename(temporary, path).orThrow(tag);
  } catch (const platform::DosError&) {
    (void)fs.remove(temporary);
    throw;
  }
  syncDirectoryOf(fs, path).orThrow(tag);
}

namespace {

// How long an update waits for another updater's lock: 100 tries (each of
// them the platform's own few retries), 100 ms apart.  An update holds it
// for a read and a replace.
constexpr int kUpdateAttempts = 100;
constexpr int kUpdatePauseMs = 100;

}  // namespace

platform::DosStatus updateFileWhole(platform::FileSystem& fs, platform::Clock& clock, std::string_view path,
                                    const FileUpdate& update, std::string_view temporaryExtension,
                                    platform::ErrorTag tag) {
  constexpr platform::OpenMode kMode{platform::Access::kReadWrite, platform::Share::kDenyNone};
  std::unique_ptr<platform::File> file;
  for (int attempt = 0; attempt < kUpdateAttempts;) {
    if (!file) {
      auto opened = fs.open(path, kMode);
      if (!opened && opened.code() == platform::dos::kFileNotFound) {
        // Another updater may make it at the same moment: either file serves.
        auto made = fs.createNew(path, kMode);
        if (!made && made.code() != platform::dos::kFileExists) std::move(made).orThrow(tag);
        ++attempt;
        continue;
      }
      file = std::move(opened).orThrow(tag);
    }
    if (auto locked = file->lockRegion(kUpdateTurnOffset, 1); !locked) {
      if (locked.code() != platform::dos::kLockViolation) locked.orThrow(tag);
      clock.pause(kUpdatePauseMs);
      ++attempt;
      continue;
    }
    // An updater that replaced the file while this one waited for its lock
    // left this one holding a file without a name: the live one is taken.
    if (std::move(file->isUnlinked()).orThrow(tag)) {
      (void)file->close();
      file.reset();
      ++attempt;
      continue;
    }
    std::vector<std::uint8_t> present;
    std::vector<std::uint8_t> block(1 << 16);
    for (;;) {
      const std::size_t got = file->read(block).orThrow(tag);
      if (got == 0) break;
      present.insert(present.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    }
    writeFileWhole(fs, path, update(present), temporaryExtension, tag);
    (void)file->unlockRegion(kUpdateTurnOffset, 1);
    file->close().orThrow(tag);
    return {};
  }
  if (file) (void)file->close();
  return platform::DosStatus(platform::dos::kLockViolation);
}

}  // namespace korva
