// Reading and writing the configuration file: header, record and area maps.
#include <algorithm>
#include <memory>

#include "common/configuration.h"
#include "common/whole_file.h"

namespace korva {
namespace {

using platform::Access;
using platform::DosResult;
using platform::ErrorTag;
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

std::unique_ptr<File> openForWriting(FileSystem& fs, std::string_view path, ErrorTag tag) {
  return fs.open(path, kShared).orThrow(tag);
}

// Reads up to buf.size() bytes; what the file does not hold stays as it is.
void readAvailable(File& file, std::span<std::uint8_t> buf, ErrorTag tag) {
  std::size_t done = 0;
  while (done < buf.size()) {
    const std::size_t n = file.read(buf.subspan(done)).orThrow(tag);
    if (n == 0) break;
    done += n;
  }
}

void closeChecked(File& file, ErrorTag tag) { file.close().orThrow(tag); }

std::vector<std::uint8_t> headerAndRecord(const ConfigurationHeader& header,
                                          const ConfigurationRecord& record) {
  std::vector<std::uint8_t> bytes(kAreaMapsOffset, 0);
  encodeConfigurationHeader(header, bytes);
  encodeConfigurationRecord(record, std::span<std::uint8_t>(bytes).subspan(kConfigurationHeaderSize));
  return bytes;
}

}  // namespace

platform::DosResult<LoadedConfiguration> loadConfiguration(FileSystem& fs, std::string_view path) {
  auto opened = openShared(fs, path);
  if (!opened.ok()) return platform::DosStatus(opened.code());
  File& file = **opened;

  std::array<std::uint8_t, kConfigurationHeaderSize> headerBytes{};
  file.readExact(headerBytes, "common/configuration_file:load-read-exact");
  LoadedConfiguration loaded;
  loaded.header = decodeConfigurationHeader(headerBytes);

  std::array<std::uint8_t, kConfigurationRecordSize> recordBytes{};
  if (loaded.revisionMatches()) {
    file.readExact(recordBytes, "common/configuration_file:load-read-exact-2");
  } else {
    // A file of another layout may be shorter; the caller refuses or replaces
    // it, and the editor keeps what it holds.
    readAvailable(file, recordBytes, "common/configuration_file:load-read-available");
  }
  loaded.record = decodeConfigurationRecord(recordBytes);
  closeChecked(file, "common/configuration_file:load-close-checked");
  return loaded;
}

std::vector<std::uint8_t> readAreaMap(FileSystem& fs, std::string_view path, std::size_t k,
                                      std::uint16_t areaMapBytes) {
  auto file = openShared(fs, path).orThrow("common/configuration_file:read-map-open-shared");
  // The editor may have replaced the file since it was loaded, with maps of
  // another size: the maps are read as the file's own header lays them out.
  std::array<std::uint8_t, kConfigurationHeaderSize> headerBytes{};
  file->readExact(headerBytes, "common/configuration_file:read-map-read-exact");
  const std::uint16_t fileMapBytes = decodeConfigurationHeader(headerBytes).areaMapBytes;
  if (fileMapBytes != areaMapBytes) areaMapBytes = fileMapBytes;
  std::vector<std::uint8_t> map(areaMapBytes, 0);
  if (areaMapBytes != 0) {
    file->seek(areaMapOffset(k, areaMapBytes)).orThrow("common/configuration_file:read-map-seek");
    file->readExact(map, "common/configuration_file:read-map-read-exact-2");
  }
  closeChecked(*file, "common/configuration_file:read-map-close-checked");
  return map;
}

void writeAreaMap(FileSystem& fs, std::string_view path, std::size_t k, std::span<const std::uint8_t> map) {
  if (map.empty()) return;
  auto file = openForWriting(fs, path, "common/configuration_file:write-map-open-for-writing");
  file->seek(areaMapOffset(k, static_cast<std::uint16_t>(map.size())))
      .orThrow("common/configuration_file:write-map-seek");
  file->writeAll(map, "common/configuration_file:write-map-write-all");
  closeChecked(*file, "common/configuration_file:write-map-close-checked");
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
  applyConfigurationDefaults(record);
  const ConfigurationHeader header{1, kConfigurationRevision};
  std::vector<std::uint8_t> bytes = headerAndRecord(header, record);
  bytes.insert(bytes.end(), kAreaMapCount, 0xFF);

  // Written beside the file and renamed over it: a failed write leaves the
  // old file (perhaps the only copy of another revision's settings) intact.
  writeFileWhole(fs, path, bytes, ".$NC", "common/configuration_file:write-new-write-file-whole");
  return header;
}

ConfigurationRecord writeNewConfiguration(FileSystem& fs, std::string_view path) {
  ConfigurationRecord record;
  (void)writeNewConfiguration(fs, path, record);
  return record;
}

bool holdsAreaMaps(FileSystem& fs, std::string_view path) {
  auto file = openShared(fs, path).orThrow("common/configuration_file:check-maps-open-shared");
  std::array<std::uint8_t, kConfigurationHeaderSize> headerBytes{};
  file->readExact(headerBytes, "common/configuration_file:check-maps-read-exact");
  const std::uint64_t size = file->size().orThrow("common/configuration_file:check-maps-size");
  closeChecked(*file, "common/configuration_file:check-maps-close-checked");
  const std::uint16_t n = decodeConfigurationHeader(headerBytes).areaMapBytes;
  return size >= areaMapOffset(kAreaMapCount, n);
}

void adjustAreaMaps(FileSystem& fs, std::string_view sourcePath, std::string_view targetPath,
                    std::uint16_t newAreaMapBytes) {
  // All maps are read before any is written, so that a source and target
  // that are the same file cannot overwrite maps not yet read.
  auto source = openShared(fs, sourcePath).orThrow("common/configuration_file:adjust-maps-open-shared");
  std::array<std::uint8_t, kConfigurationHeaderSize> headerBytes{};
  source->readExact(headerBytes, "common/configuration_file:adjust-maps-read-exact");
  const ConfigurationHeader sourceHeader = decodeConfigurationHeader(headerBytes);
  const std::size_t oldBytes = sourceHeader.areaMapBytes;
  // Bytes a cut file no longer holds stay 0xFF, as for areas new to the maps.
  std::vector<std::uint8_t> oldMaps(kAreaMapCount * oldBytes, 0xFF);
  source->seek(kAreaMapsOffset).orThrow("common/configuration_file:adjust-maps-seek");
  readAvailable(*source, oldMaps, "common/configuration_file:adjust-maps-read-available");
  closeChecked(*source, "common/configuration_file:adjust-maps-close-checked");

  const std::size_t newBytes = newAreaMapBytes;
  std::vector<std::uint8_t> newMaps(kAreaMapCount * newBytes, 0xFF);
  const std::size_t kept = std::min(oldBytes, newBytes);
  for (std::size_t k = 0; k < kAreaMapCount; ++k) {
    std::copy_n(oldMaps.begin() + static_cast<std::ptrdiff_t>(k * oldBytes), kept,
                newMaps.begin() + static_cast<std::ptrdiff_t>(k * newBytes));
  }

  auto target = openForWriting(fs, targetPath, "common/configuration_file:adjust-maps-open-for-writing");
  target->seek(kAreaMapsOffset).orThrow("common/configuration_file:adjust-maps-seek-2");
  target->writeAll(newMaps, "common/configuration_file:adjust-maps-write-all");
  // Whatever lay behind the last map (the larger maps of before) goes.
  target->truncate(kAreaMapsOffset + newMaps.size())
      .orThrow("common/configuration_file:adjust-maps-truncate");
  std::array<std::uint8_t, kConfigurationHeaderSize> newHeader{};
  encodeConfigurationHeader(ConfigurationHeader{newAreaMapBytes, sourceHeader.revision}, newHeader);
  target->seek(0).orThrow("common/configuration_file:adjust-maps-seek-3");
  target->writeAll(newHeader, "common/configuration_file:adjust-maps-write-all-2");
  closeChecked(*target, "common/configuration_file:adjust-maps-close-checked-2");
}

void saveConfiguration(FileSystem& fs, std::string_view targetPath, const ConfigurationHeader& header,
                       const ConfigurationRecord& record) {
  auto file = openForWriting(fs, targetPath, "common/configuration_file:save-open-for-writing");
  file->seek(0).orThrow("common/configuration_file:save-seek");
  file->writeAll(headerAndRecord(header, record), "common/configuration_file:save-write-all");
  file->flush().orThrow("common/configuration_file:save-flush");
  closeChecked(*file, "common/configuration_file:save-close-checked");
}

}  // namespace korva
