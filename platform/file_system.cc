/*
 * Supplies the default behaviour of the file and file system interfaces, built from their other
 * virtual calls, so an implementation that overrides one of those changes what these defaults do.
 * On the file side, the exact and copy-all helpers turn a failed DosResult into a thrown DosError,
 * while copyFrom and readAt hand the code back. On the directory side, listNames turns find into
 * plain names, and the removal and size walks recurse over that list. No state is kept here beyond
 * the position of each file.
 */
#include "platform/file_system.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/dos_path.h"

namespace korva::platform {

namespace {

// A read that had to fill `wanted` bytes: its failure, or a short read (100),
// is fatal.
void expectWhole(const DosResult<std::size_t>& got, std::size_t wanted, ErrorTag tag,
                 const std::string& dosPath) {
  // The failure is tested first because there is a count to compare only on success. With 128
  // bytes wanted and 100 left in the file, the read succeeds and the next line throws.
  if (!got) throwDosError(got.code(), tag, "reading", dosPath);
  if (got.value() != wanted) throwDosError(dos::kDiskRead, tag, "reading", dosPath);
}

}  // namespace

void File::readExact(std::span<std::uint8_t> buf, ErrorTag tag) {
  expectWhole(read(buf), buf.size(), tag, dosPath());
}

DosResult<std::size_t> File::readAt(std::uint64_t offset, std::span<std::uint8_t> buf) {
  // A failed seek returns before the read, which would otherwise deliver bytes from the wrong
  // offset.
  if (auto status = seek(offset); !status) return status;
  return read(buf);
}

void File::readExactAt(std::uint64_t offset, std::span<std::uint8_t> buf, ErrorTag tag) {
  expectWhole(readAt(offset, buf), buf.size(), tag, dosPath());
}

void File::writeAll(std::span<const std::uint8_t> buf, ErrorTag tag) {
  auto status = write(buf);
  if (!status) throwDosError(status.code(), tag, "writing", dosPath());
}

DosResult<std::uint64_t> File::copyFrom(File& source, std::uint64_t length) {
  constexpr std::size_t kBlock = 1 << 20;
  // The buffer is capped at 1 MiB, so copyAll can pass the largest 64-bit length without a huge
  // allocation. A length of 0 gives an empty buffer and skips the loop.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, length)));
  std::uint64_t done = 0;
  while (done < length) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - done));
    auto got = source.read(std::span(block).first(want));
    if (!got) return DosStatus(got.code(), "reading", source.dosPath());
    // Ends the copy when the source runs out; without it copyAll, whose length is never reached,
    // would loop forever.
    if (got.value() == 0) break;
    // Writes just the bytes that were read, since a read may return fewer than `want`.
    if (auto wrote = write(std::span(block).first(got.value())); !wrote)
      return DosStatus(wrote.code(), "writing", dosPath());
    done += got.value();
  }
  return done;
}

std::uint64_t File::copyAll(File& source, ErrorTag tag) {
  auto copied = copyFrom(source, std::numeric_limits<std::uint64_t>::max());
  if (!copied) {
    const DosStatus& failed = copied.status();
    // The default copyFrom names the side that failed, so the error carries the right path; a
    // status without an operation is reported against the target.
    if (!failed.operation().empty()) throwDosError(copied.code(), tag, failed.operation(), failed.path());
    throwDosError(copied.code(), tag, "copying into", dosPath());
  }
  return copied.value();
}

DosResult<std::vector<std::string>> FileSystem::removeAbandonedPrivateDirectories(std::string_view) {
  return std::vector<std::string>{};
}

DosResult<std::vector<HostName>> FileSystem::listNames(std::string_view directory) {
  std::string pattern(directory);
  // "C:\RA" becomes "C:\RA\*.*", but "C:" becomes "C:*.*", since a backslash there would change
  // the meaning from the drive's current directory to its root.
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != ':') pattern.push_back('\\');
  pattern += "*.*";
  auto found = find(pattern, attr::kAny);
  if (!found) {
    if (found.code() == dos::kNoMoreFiles) return std::vector<HostName>{};
    return DosStatus(found.code());
  }
  std::vector<HostName> out;
  for (const auto& e : found.value()) {
    // The recursive walks rely on this: following "." would never get deeper.
    if (e.name == "." || e.name == "..") continue;
    out.push_back({e.name, (e.attributes & attr::kDirectory) == 0});
  }
  return out;
}

DosResult<std::string> FileSystem::makePrivateDirectory(std::string_view parent) {
  std::random_device device;
  std::uniform_int_distribution<unsigned> digits(0, 9999999);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string number = std::to_string(digits(device));
    // Pads to seven digits, so 4211 gives "K0004211".
    std::string path = joinDosPath(parent, "K" + std::string(7 - number.size(), '0') + number);
    if (exists(path)) continue;
    auto made = makeDirectory(path);
    if (made) return path;
    // Access denied may mean that the name was taken after the exists test, so another number is
    // tried; other codes end the search at once.
    if (made.code() != dos::kAccessDenied) return DosStatus(made.code());
  }
  return DosStatus(dos::kAccessDenied);
}

DosResult<std::size_t> FileSystem::removeUnsafeEntries(std::string_view directory) {
  auto names = listNames(directory);
  if (!names) return DosStatus(names.code());
  std::size_t removed = 0;
  for (const HostName& name : names.value()) {
    if (name.isFile) continue;
    if (removeTree(joinDosPath(directory, name.name))) ++removed;
  }
  return removed;
}

DosStatus FileSystem::removeTree(std::string_view directory) {
  auto names = listNames(directory);
  if (!names)
    return names.code() == dos::kFileNotFound || names.code() == dos::kPathNotFound ? DosStatus()
                                                                                    : DosStatus(names.code());
  for (const HostName& name : names.value()) {
    const std::string path = joinDosPath(directory, name.name);
    DosStatus status = name.isFile ? remove(path) : removeTree(path);
    // Stops at the first failure; entries already removed stay removed.
    if (!status) return status;
  }
  return removeDirectory(directory);
}

DosResult<std::uint64_t> FileSystem::treeSize(std::string_view directory) {
  auto names = listNames(directory);
  if (!names) return DosStatus(names.code());
  std::uint64_t total = 0;
  for (const HostName& name : names.value()) {
    const std::string path = joinDosPath(directory, name.name);
    if (name.isFile) {
      // An entry that cannot be examined adds nothing, so the total may fall short of the real
      // size.
      if (auto st = stat(path)) total += st->size;
    } else if (auto below = treeSize(path)) {
      total += *below;
    }
  }
  return total;
}

DosResult<std::vector<std::string>> FileSystem::expandFiles(std::string_view pattern) {
  auto found = find(pattern, attr::kReadOnly | attr::kArchive);
  if (!found) return DosStatus(found.code());
  std::vector<std::string> out;
  const std::string directory(dosDirectoryPart(pattern));
  for (const DirEntry& e : found.value()) {
    auto host = hostPath(directory + e.name);
    if (host) out.push_back(*host);
  }
  if (out.empty()) return DosStatus(dos::kNoMoreFiles);
  return out;
}

}  // namespace korva::platform
