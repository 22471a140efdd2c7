// Fuzz target: the configuration file read from arbitrary bytes.  The input
// is a whole file: its record must encode back to exactly the bytes it came
// from, and loading, reading every area map and resizing the maps must either
// work or end in the one fatal error (DosError), never read out of bounds.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "platform/dos_error.h"
#include "platform/drive_map.h"
#include "platform/host_file_system.h"
#include "platform/temporary_directory.h"

namespace {

using namespace korva;

void check(bool condition) {
  if (!condition) std::abort();
}

struct Scratch {
  Scratch() {
    root = platform::makeTemporaryDirectory("korva-fuzz");
    platform::DriveMap map;
    map.map('C', root);
    fs = std::make_unique<platform::HostFileSystem>(map);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string root;
  std::unique_ptr<platform::HostFileSystem> fs;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

void writeFile(platform::FileSystem& fs, const char* path, std::span<const std::uint8_t> bytes) {
  auto file = fs.create(path).orThrow("fuzz:create");
  if (!bytes.empty()) file->writeAll(bytes, "fuzz:write");
  file->close().orThrow("fuzz:close");
}

void codecRoundTrip(std::span<const std::uint8_t> input) {
  std::vector<std::uint8_t> record(kConfigurationRecordSize, 0);
  if (input.size() > kConfigurationHeaderSize) {
    const auto body = input.subspan(kConfigurationHeaderSize);
    std::copy_n(body.begin(), std::min(body.size(), record.size()), record.begin());
  }
  const auto whole = decodeConfigurationRecord(record);
  check(whole.has_value());
  ConfigurationRecord decoded = *whole;
  check(encodeConfigurationRecord(decoded) == record);
  check(decodeConfigurationRecord(encodeConfigurationRecord(decoded)) == decoded);
  // The editor's derived flags work on any paths and agree with them.
  recomputeDerivedFlags(decoded);
  for (std::size_t i = 0; i < kListingCount; ++i) {
    check(decoded.runAllfiles[i] == (isPathSlotInUse(decoded.allfilesListings[i].text()) ? 1 : 0));
    check(!decoded.allfilesListings[i].empty());
  }
}

void fileOperations(std::span<const std::uint8_t> input) {
  platform::FileSystem& fs = *scratch().fs;
  writeFile(fs, "C:\\KORVA.CFG", input);
  try {
    auto loaded = loadConfiguration(fs, "C:\\KORVA.CFG");
    check(loaded.ok());
    if (loaded->revisionMatches()) check(input.size() >= kAreaMapsOffset);
    const std::uint16_t n = loaded->header.areaMapBytes;
    const std::uint32_t areaCount = 8u * n;
    for (std::size_t k = 0; k < kAreaMapCount; ++k) {
      const auto map = readAreaMap(fs, "C:\\KORVA.CFG", k, n);
      check(map.size() == n);
      const std::size_t at = kAreaMapsOffset + k * n;
      for (std::uint32_t area = 0; area <= areaCount + 1; area += 1 + area / 3) {
        const bool expected =
            area >= 1 && area <= areaCount && ((input[at + (area - 1) / 8] >> ((area - 1) % 8)) & 1);
        check(isAreaIncluded(map, area, areaCount) == expected);
      }
    }
    // Resize into a working copy to a size taken from the input.
    const std::uint16_t newN = input.size() > 5 ? input[4] % 5 : 1;
    writeFile(fs, "C:\\KORVA.$$$", input.first(std::min(input.size(), kAreaMapsOffset)));
    adjustAreaMaps(fs, "C:\\KORVA.CFG", "C:\\KORVA.$$$", newN);
    auto copy = loadConfiguration(fs, "C:\\KORVA.$$$");
    check(copy.ok() && copy->header.areaMapBytes == newN);
    check(fs.stat("C:\\KORVA.$$$")->size == kAreaMapsOffset + kAreaMapCount * newN);
  } catch (const platform::DosError& e) {
    check(e.code() == platform::dos::kDiskRead);  // only a short file may fail
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  codecRoundTrip(input);
  // Maps of more than a few bytes only make the file operations slow.
  if (size < kConfigurationHeaderSize || (data[0] | (data[1] << 8)) <= 64) fileOperations(input);
  return 0;
}
