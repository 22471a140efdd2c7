/*
 * Checks a board's data files, starting from its configuration, and gathers the results in one
 * CheckReport. Each step supplies the next: the configuration is loaded first, CONFIG.RA then
 * gives the file base and message base directories, and FILES.RA gives the areas to go through.
 * When one of these three cannot be used, the check ends with a cannotCheck entry, while smaller
 * discrepancies become findings and the check goes on. A request to stop is looked for between
 * steps, and the report then keeps what was found so far.
 */
#include "korva/check/board_check.h"

#include <algorithm>

#include "common/configuration.h"
#include "common/path_text.h"
#include "korva/check/file_database_check.h"
#include "korva/check/message_base_check.h"
#include "korva/check/state_files_check.h"
#include "korva/radata/config_ra.h"
#include "korva/radata/file_area_record.h"
#include "platform/dos_path.h"

namespace korva::check {

namespace {

// Denying nothing to others lets programs that have the board's files open go on using them during
// the check.
constexpr platform::OpenMode kSharedRead{platform::Access::kRead, platform::Share::kDenyNone};

// Gives nothing when the file cannot be opened, whatever the reason, while a failure to get its
// size throws. An empty file gives an empty vector, so callers can tell it from one that would not
// open.
std::optional<std::vector<std::uint8_t>> readWhole(platform::FileSystem& files, const std::string& path) {
  auto file = files.open(path, kSharedRead);
  if (!file) return std::nullopt;
  const std::uint64_t size = std::move((*file)->size()).orThrow("check/board_check:size");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  (*file)->readExact(bytes, "check/board_check:read");
  return bytes;
}

// Ends the directory in a backslash so that file names can be appended to it directly.
std::string directorySetting(const CountedString<60>& value) {
  return platform::dosUpper(withBackslash(value.text()));
}

// Compares the file's size with the one its own header implies: the fixed part up to the area
// maps, then every map at the header's areaMapBytes. A difference is only a finding, and a file
// that cannot be looked up is passed over silently.
void checkConfigurationSize(platform::FileSystem& files, const std::string& path,
                            const ConfigurationHeader& header, CheckReport& report) {
  auto entry = files.stat(path);
  if (!entry) return;
  // The count is widened first so that the product is formed in 64 bits.
  const std::uint64_t expected = kAreaMapsOffset + std::uint64_t{kAreaMapCount} * header.areaMapBytes;
  if (entry->size != expected)
    report.finding("Configuration: " + path + " holds " + std::to_string(entry->size) +
                   " bytes, its layout " + std::to_string(expected) + " (" + std::to_string(kAreaMapCount) +
                   " area maps of " + std::to_string(header.areaMapBytes) + " bytes)");
}

inline constexpr std::string_view kStoppedLine = "Check stopped on a termination request";

// True means the stop is already recorded in the report and the caller must return at once.
// Without a stopRequested callback the check runs to its end.
bool stopHere(const CheckOptions& options, CheckReport& report) {
  if (!options.stopRequested || !options.stopRequested()) return false;
  report.stop(std::string(kStoppedLine));
  return true;
}

}  // namespace

CheckReport checkBoard(platform::FileSystem& files, const CheckOptions& options) {
  CheckReport report;
  auto loaded = loadConfiguration(files, options.configurationPath);
  if (!loaded) {
    report.cannotCheck("Configuration " + options.configurationPath + " cannot be opened - Error code " +
                       std::to_string(loaded.code()));
    return report;
  }
  // This has to come before any use of the header or record, whose fields would be misread under
  // another layout.
  if (!loaded->revisionMatches()) {
    report.cannotCheck("Configuration " + options.configurationPath + " is of another layout revision");
    return report;
  }
  checkConfigurationSize(files, options.configurationPath, loaded->header, report);

  const std::string configRaPath = options.raDirectory + "CONFIG.RA";
  const auto configRaBytes = readWhole(files, configRaPath);
  // The result is empty both when the file did not open and when its bytes do not decode; the
  // message below tells the two apart by whether there were bytes.
  const auto configRa = configRaBytes ? radata::ConfigRaRecord::decode(*configRaBytes) : std::nullopt;
  if (!configRa) {
    report.cannotCheck(configRaPath + (configRaBytes ? " is too short" : " cannot be opened"));
    return report;
  }
  const std::string fileBase = directorySetting(configRa->fileBasePath);
  const std::string messageBase = directorySetting(configRa->messageBasePath);

  const std::string filesRaPath = options.raDirectory + "FILES.RA";
  const auto filesRa = readWhole(files, filesRaPath);
  if (!filesRa) {
    report.cannotCheck(filesRaPath + " cannot be opened");
    return report;
  }
  if (filesRa->size() % radata::FileAreaRecord::kSize)
    report.finding(filesRaPath + " ends in a partial record (" + std::to_string(filesRa->size()) + " bytes)");
  // The division drops a partial last record, so three whole records and half of a fourth give
  // areas 1 to 3 besides the finding above.
  const unsigned areaCount = static_cast<unsigned>(filesRa->size() / radata::FileAreaRecord::kSize);

  // An empty list in the options stands for every area. The copy is filled here and options.areas
  // left alone, because its emptiness later decides whether the rest of the board is checked.
  std::vector<unsigned> areas = options.areas;
  if (areas.empty())
    for (unsigned n = 1; n <= areaCount; ++n) areas.push_back(n);
  radata::FileDatabaseSite site{files, fileBase, filesRaPath, {}};
  for (unsigned n : areas) {
    // Asked before each area, so a request takes effect between areas and never in the middle of
    // one.
    if (stopHere(options, report)) return report;
    // Area numbers count from 1, area 1 being the record at offset 0. Zero must be refused here
    // because n - 1 below is unsigned and would wrap to a huge offset.
    if (n == 0 || n > areaCount) {
      report.finding("Area #" + std::to_string(n) + ": FILES.RA holds no such area (" +
                     std::to_string(areaCount) + " areas)");
      continue;
    }
    const auto area = radata::FileAreaRecord::decode(
        std::span<const std::uint8_t>(*filesRa).subspan((n - 1) * radata::FileAreaRecord::kSize));
    // A record without a name or a file path defines no area to check, so it is skipped without a
    // finding.
    if (!area || area->areaName.empty() || area->filePath.empty()) continue;
    checkFileArea(site, n, *area, options.repair, report, loaded->record.rearchiveType.text());
  }
  // The message base and state files belong to the whole board and are checked only when no areas
  // were singled out. The repair option goes to the message base check but not to the state files
  // check.
  if (options.areas.empty()) {
    if (stopHere(options, report)) return report;
    checkMessageBase(files, messageBase, options.repair, report);
    if (stopHere(options, report)) return report;
    checkStateFiles(files, loaded->record, messageBase, report);
  }
  return report;
}

}  // namespace korva::check
