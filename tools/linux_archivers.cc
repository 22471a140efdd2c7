#include "tools/linux_archivers.h"

#include <array>
#include <string>

#include "common/configuration.h"

namespace korva::fixture {
namespace {

// A row with an empty add program marks an archiver to be skipped.
struct LinuxArchiver {
  std::string_view add;
  std::string_view addParameters;
  std::string_view extract;
  std::string_view extractParameters;
};

// In the configuration's entry order: ARC, PAK, ZOO, ZIP, LZH, ARJ, SQZ.
// Debian has no archiver for PAK, ZOO and SQZ: their entries are left
// empty, which korva takes as not configured.
constexpr std::array<LinuxArchiver, 7> kLinuxArchivers{{
    {"arc", "a", "arc", "xo"},
    {},
    {},
    {"zip", "-q -j", "unzip", "-o -qq -j -C"},
    {"jlha", "aq", "lhasa", "eqfi"},
    {"arj", "a -y -e", "arj", "e -y"},
    {},
}};

}  // namespace

void setLinuxArchivers(ConfigurationRecord& record) {
  for (std::size_t a = 0; a < kLinuxArchivers.size(); ++a) {
    record.archivers[a].compressProgram.assign(kLinuxArchivers[a].add);
    record.archivers[a].compressParameters.assign(kLinuxArchivers[a].addParameters);
    record.archivers[a].decompressProgram.assign(kLinuxArchivers[a].extract);
    record.archivers[a].decompressParameters.assign(kLinuxArchivers[a].extractParameters);
  }
}

void setClamavScanner(ConfigurationRecord& record) {
  record.virusScanner.assign("clamscan");
  record.virusScannerParameters.assign("--no-summary --infected");
}

}  // namespace korva::fixture
