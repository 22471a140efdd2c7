#include "korvaupg/old_configuration.h"

#include <algorithm>

#include "encoding/bytes.h"
#include "encoding/counted_string.h"

namespace korva::upgrade {
namespace {

// Copies an old counted string of capacity OldN into a new field; the text is
// cut to the old capacity (a damaged length byte reads no further) and then
// to the new one.
template <std::size_t OldN, std::size_t NewN>
void copyString(std::span<const std::uint8_t> old, std::size_t offset, CountedString<NewN>& target) {
  static_assert(NewN >= OldN, "new fields are at least as wide as the old ones");
  target.assign(CountedString<OldN>::decode(old, offset).text());
}

}  // namespace

std::optional<ConfigurationRecord> convertOldRecord(std::span<const std::uint8_t> old) {
  if (old.size() < kOldConfigurationSize) return std::nullopt;
  std::array<std::uint8_t, kOldConfigurationSize> whole{};
  std::copy_n(old.begin(), kOldConfigurationSize, whole.begin());
  return convertOldRecord(whole);
}

ConfigurationRecord convertOldRecord(const std::array<std::uint8_t, kOldConfigurationSize>& whole) {
  const std::span<const std::uint8_t> old(whole);
  ConfigurationRecord r;  // zeroed

  // The old archiver table (twelve entries of another order) is not read:
  // the seven archivers get their defaults.
  const ConfigurationRecord defaults = defaultConfiguration();
  r.archivers = defaults.archivers;

  copyString<40>(old, 492, r.virusScanner);
  copyString<40>(old, 1025, r.virusScannerParameters);
  r.postArea = decodeU8(old, 1079);
  r.killDays = decodeU16(old, 1080);
  r.topLeastUsers = decodeU16(old, 1082);
  r.topLeastFiles = r.topLeastUsers;
  r.killDaysNoDownload = decodeU16(old, 1084);
  copyString<3>(old, 1086, r.rearchiveType);
  copyString<3>(old, 1090, r.allfilesArchiveType);
  copyString<3>(old, 1094, r.logfileArchiveType);
  copyString<3>(old, 1098, r.backupArchiveType);
  copyString<70>(old, 1102, r.userFileBackupPath);
  for (std::size_t i = 0; i < kLogfileCount; ++i) {
    copyString<85>(old, 1173 + 86 * i, r.logfiles[i].path);
    copyString<2>(old, 1603 + 3 * i, r.logfiles[i].prefix);
    copyString<70>(old, 1618 + 71 * i, r.logfiles[i].directory);
  }
  for (std::size_t i = 0; i < kListingCount; ++i) copyString<85>(old, 1973 + 86 * i, r.allfilesListings[i]);
  copyString<50>(old, 2403, r.missingDescription);
  for (std::size_t i = 0; i < kListingCount; ++i) {
    copyString<85>(old, 2454 + 86 * i, r.newfilesListings[i].path);
    r.newfilesListings[i].ageDays = decodeU16(old, 2884 + 2 * i);
  }
  copyString<3>(old, 2894, r.newfilesArchiveType);
  copyString<70>(old, 2898, r.ticDirectory);
  copyString<85>(old, 2969, r.ticConfigFile);
  copyString<85>(old, 3055, r.messageUsageBulletin);
  copyString<85>(old, 3141, r.fileAreaBulletin);
  copyString<85>(old, 3227, r.dailyUploadsBulletin);
  copyString<85>(old, 3313, r.dailyDownloadsBulletin);
  copyString<85>(old, 3399, r.topUploadersBulletin);
  copyString<85>(old, 3485, r.topDownloadersBulletin);
  copyString<85>(old, 3571, r.topCallersBulletin);
  copyString<85>(old, 3657, r.topPostersBulletin);
  // The old layout had one directory for the toolkit and its work files.
  copyString<85>(old, 3743, r.systemPath);
  copyString<85>(old, 3743, r.workDirectory);
  copyString<85>(old, 3829, r.tempDirectory);
  copyString<85>(old, 3915, r.raLogFile);
  copyString<85>(old, 4001, r.mailerLogFile);
  copyString<85>(old, 4087, r.korvaLogFile);
  r.moveInsteadOfKill = decodeU8(old, 4176);

  // Bulletins the old layout did not have: their default paths.
  r.mostPopularFilesBulletin = defaults.mostPopularFilesBulletin;
  r.leastPopularFilesBulletin = defaults.leastPopularFilesBulletin;
  r.lowUploadersBulletin = defaults.lowUploadersBulletin;
  r.lowDownloadersBulletin = defaults.lowDownloadersBulletin;
  r.lowCallersBulletin = defaults.lowCallersBulletin;
  r.lowPostersBulletin = defaults.lowPostersBulletin;
  r.deleteAllfilesAfterArchive = kNo;
  r.deleteNewfilesAfterArchive = kNo;
  r.deleteLogfilesAfterArchive = kYes;
  r.importDescriptionFiles = kNo;
  r.useHandlesInBulletins = kNo;
  r.deleteDailyLogArchives = kNo;
  // Every task flag stays 0 and deleteDailyUserFileArchives stays unset: the
  // sysop switches the tasks on again in the editor.
  r.reservedBlock.fill(0xFF);
  return r;
}

std::vector<std::uint8_t> convertedFile(const ConfigurationRecord& record) {
  std::vector<std::uint8_t> bytes(kConvertedFileSize, 0xFF);
  encodeConfigurationHeader(ConfigurationHeader{1, kConfigurationRevision}, bytes);
  encodeConfigurationRecord(record, std::span<std::uint8_t>(bytes).subspan(kConfigurationHeaderSize));
  return bytes;
}

}  // namespace korva::upgrade
