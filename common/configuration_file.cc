// Reading and writing the configuration file: header, record and area maps.
#include <algorithm>
#include <memory>

#include "common/configuration.h"
#include "common/whole_file.h"

namespace korva {
namespace {

using platform::Access;
using platform::DosResult;
using platform::File;
using platform::FileSystem;
using platform::OpenMode;
using platform::Share;

constexpr OpenMode kShared{Access::kReadWrite, Share::kDenyNone};
constexpr OpenMode kSharedReadOnly{Access::kRead, Share::kDenyNone};

// Opens for shared reading and writing.  A file the user may only read (a
// configuration on a read-only mount) is opened for reading instead: the
// readers never write through this handle.
DosResult<std::unique_ptr<File>> openShared(FileSystem& fs, std::string_view path) {
  auto file = fs.open(path, kShared);
  if (!file.ok() && file.code() == platform::dos::kAccessDenied) return fs.open(path, kSharedReadOnly);
  return file;
}

std::unique_ptr<File> openForWriting(FileSystem& fs, std::string_view path, std::string_view tag) {
  return fs.open(path, kShared).orThrow(tag);
}

// Reads up to buf.size() bytes; what the file does not hold stays as it is.
void readAvailable(File& file, std::span<std::uint8_t> buf, std::string_view tag) {
  std::size_t done = 0;
  while (done < buf.size()) {
    const std::size_t n = file.read(buf.subspan(done)).orThrow(tag);
    if (n == 0) break;
    done += n;
  }
}

void closeChecked(File& file, std::string_view tag) { file.close().orThrow(tag); }

std::vector<std::uint8_t> headerAndRecord(const ConfigurationHeader& header,
                                          const ConfigurationRecord& record) {
  std::vector<std::uint8_t> bytes(kAreaMapsOffset, 0);
  encodeConfigurationHeader(header, bytes);
  encodeConfigurationRecord(record, std::span<std::uint8_t>(bytes).subspan(kConfigurationHeaderSize));
  return bytes;
}

}  // namespace

platform::DosResult<LoadedConfiguration> loadConfiguration(FileSystem& fs, std::string_view path) {
  constexpr std::string_view kTag = "common/configuration:load";
  auto opened = openShared(fs, path);
  if (!opened.ok()) return platform::DosStatus(opened.code());
  File& file = **opened;

  std::array<std::uint8_t, kConfigurationHeaderSize> headerBytes{};
  file.readExact(headerBytes, kTag);
  LoadedConfiguration loaded;
  loaded.header = decodeConfigurationHeader(headerBytes);

  std::array<std::uint8_t, kConfigurationRecordSize> recordBytes{};
  if (loaded.revisionMatches()) {
    file.readExact(recordBytes, kTag);
  } else {
    // A file of another layout may be shorter; the caller refuses or replaces
    // it, and the editor keeps what it holds.
    readAvailable(file, recordBytes, kTag);
  }
  loaded.record = decodeConfigurationRecord(recordBytes);
  closeChecked(file, kTag);
  return loaded;
}

std::vector<std::uint8_t> readAreaMap(FileSystem& fs, std::string_view path, std::size_t k,
                                      std::uint16_t areaMapBytes) {
  constexpr std::string_view kTag = "common/configuration:read-map";
  auto file = openShared(fs, path).orThrow(kTag);
  // The editor may have replaced the file since it was loaded, with maps of
  // another size: the maps are read as the file's own header lays them out.
  std::array<std::uint8_t, kConfigurationHeaderSize> headerBytes{};
  file->readExact(headerBytes, kTag);
  const std::uint16_t fileMapBytes = decodeConfigurationHeader(headerBytes).areaMapBytes;
  if (fileMapBytes != areaMapBytes) areaMapBytes = fileMapBytes;
  std::vector<std::uint8_t> map(areaMapBytes, 0);
  if (areaMapBytes != 0) {
    file->seek(areaMapOffset(k, areaMapBytes)).orThrow(kTag);
    file->readExact(map, kTag);
  }
  closeChecked(*file, kTag);
  return map;
}

void writeAreaMap(FileSystem& fs, std::string_view path, std::size_t k, std::span<const std::uint8_t> map) {
  constexpr std::string_view kTag = "common/configuration:write-map";
  if (map.empty()) return;
  auto file = openForWriting(fs, path, kTag);
  file->seek(areaMapOffset(k, static_cast<std::uint16_t>(map.size()))).orThrow(kTag);
  file->writeAll(map, kTag);
  closeChecked(*file, kTag);
}

bool isAreaIncluded(std::span<const std::uint8_t> map, std::uint32_t n, std::uint32_t areaCount) {
  if (n == 0 || n > areaCount) return false;
  const std::size_t byte = (n - 1) / 8;
  if (byte >= map.size()) return false;
  return ((map[byte] >> ((n - 1) % 8)) & 1u) != 0;
}

void toggleArea(std::span<std::uint8_t> map, std::uint32_t n, std::uint32_t areaCount) {
  if (n == 0 || n > areaCount) return;
  const std::size_t byte = (n - 1) / 8;
  if (byte >= map.size()) return;
  map[byte] = static_cast<std::uint8_t>(map[byte] ^ (1u << ((n - 1) % 8)));
}

ConfigurationHeader writeNewConfiguration(FileSystem& fs, std::string_view path,
                                          ConfigurationRecord& record) {
  constexpr std::string_view kTag = "common/configuration:write-new";
  applyConfigurationDefaults(record);
  const ConfigurationHeader header{1, kConfigurationRevision};
  std::vector<std::uint8_t> bytes = headerAndRecord(header, record);
  bytes.insert(bytes.end(), kAreaMapCount, 0xFF);

  // Written beside the file and renamed over it: a failed write leaves the
  // old file (perhaps the only copy of another revision's settings) intact.
  writeFileWhole(fs, path, bytes, ".$NC", kTag);
  return header;
}

ConfigurationRecord writeNewConfiguration(FileSystem& fs, std::string_view path) {
  ConfigurationRecord record;
  (void)writeNewConfiguration(fs, path, record);
  return record;
}

bool holdsAreaMaps(FileSystem& fs, std::string_view path) {
  constexpr std::string_view kTag = "common/configuration:check-maps";
  auto file = openShared(fs, path).orThrow(kTag);
  std::array<std::uint8_t, kConfigurationHeaderSize> headerBytes{};
  file->readExact(headerBytes, kTag);
  const std::uint64_t size = file->size().orThrow(kTag);
  closeChecked(*file, kTag);
  const std::uint16_t n = decodeConfigurationHeader(headerBytes).areaMapBytes;
  return size >= areaMapOffset(kAreaMapCount, n);
}

void adjustAreaMaps(FileSystem& fs, std::string_view sourcePath, std::string_view targetPath,
                    std::uint16_t newAreaMapBytes) {
  constexpr std::string_view kTag = "common/configuration:adjust-maps";

  // All maps are read before any is written, so that a source and target
  // that are the same file cannot overwrite maps not yet read.
  auto source = openShared(fs, sourcePath).orThrow(kTag);
  std::array<std::uint8_t, kConfigurationHeaderSize> headerBytes{};
  source->readExact(headerBytes, kTag);
  const ConfigurationHeader sourceHeader = decodeConfigurationHeader(headerBytes);
  const std::size_t oldBytes = sourceHeader.areaMapBytes;
  // Bytes a cut file no longer holds stay 0xFF, as for areas new to the maps.
  std::vector<std::uint8_t> oldMaps(kAreaMapCount * oldBytes, 0xFF);
  source->seek(kAreaMapsOffset).orThrow(kTag);
  readAvailable(*source, oldMaps, kTag);
  closeChecked(*source, kTag);

  const std::size_t newBytes = newAreaMapBytes;
  std::vector<std::uint8_t> newMaps(kAreaMapCount * newBytes, 0xFF);
  const std::size_t kept = std::min(oldBytes, newBytes);
  for (std::size_t k = 0; k < kAreaMapCount; ++k) {
    std::copy_n(oldMaps.begin() + static_cast<std::ptrdiff_t>(k * oldBytes), kept,
                newMaps.begin() + static_cast<std::ptrdiff_t>(k * newBytes));
  }

  auto target = openForWriting(fs, targetPath, kTag);
  target->seek(kAreaMapsOffset).orThrow(kTag);
  target->writeAll(newMaps, kTag);
  // Whatever lay behind the last map (the larger maps of before) goes.
  target->truncate(kAreaMapsOffset + newMaps.size()).orThrow(kTag);
  std::array<std::uint8_t, kConfigurationHeaderSize> newHeader{};
  encodeConfigurationHeader(ConfigurationHeader{newAreaMapBytes, sourceHeader.revision}, newHeader);
  target->seek(0).orThrow(kTag);
  target->writeAll(newHeader, kTag);
  closeChecked(*target, kTag);
}

void saveConfiguration(FileSystem& fs, std::string_view targetPath, const ConfigurationHeader& header,
                       const ConfigurationRecord& record) {
  constexpr std::string_view kTag = "common/configuration:save";
  auto file = openForWriting(fs, targetPath, kTag);
  file->seek(0).orThrow(kTag);
  file->writeAll(headerAndRecord(header, record), kTag);
  file->flush().orThrow(kTag);
  closeChecked(*file, kTag);
}

}  // namespace korva
