// Fuzz target: the converter's reading of a 2.00 configuration from
// arbitrary bytes.  Whatever the old file holds, the new record keeps every
// string within its capacity, has the fixed values the converter sets, and
// is a file of the current layout that decodes back to the same record.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/configuration.h"
#include "korvaupg/old_configuration.h"

namespace {

using namespace korva;

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, upgrade::kOldConfigurationSize> old{};
  std::copy_n(data, std::min(size, old.size()), old.begin());

  const ConfigurationRecord record = upgrade::convertOldRecord(old);
  const ConfigurationRecord defaults = defaultConfiguration();
  check(record.archivers == defaults.archivers);
  check(std::all_of(record.reservedBlock.begin(), record.reservedBlock.end(),
                    [](auto b) { return b == 0xFF; }));
  check(record.runPack == 0 && record.runArcLog == 0 && record.runLowCall == 0 && record.runAllfiles[4] == 0);
  check(record.deleteDailyUserFileArchives == 0);
  check(record.topLeastUsers == record.topLeastFiles && record.systemPath == record.workDirectory);
  check(record.postArea == old[1079]);
  // Bytes behind each length are zero: the record is built in zeroed memory.
  for (const auto& s : record.allfilesListings) {
    const auto& raw = s.raw();
    check(std::all_of(raw.begin() + 1 + static_cast<std::ptrdiff_t>(s.length()), raw.end(),
                      [](auto b) { return b == 0; }));
  }

  const std::vector<std::uint8_t> file = upgrade::convertedFile(record);
  check(file.size() == 7254);
  check(file[0] == 1 && file[1] == 0 && file[2] == 1 && file[3] == 0);
  check(std::all_of(file.begin() + kAreaMapsOffset, file.end(), [](auto b) { return b == 0xFF; }));
  const auto body =
      std::span<const std::uint8_t>(file).subspan(kConfigurationHeaderSize, kConfigurationRecordSize);
  check(decodeConfigurationRecord(body) == record);
  return 0;
}
