// The configuration file shared by korva, korvacfg and korvaupg.
//
// Layout on disk (all numbers little-endian):
//   offset 0     word  areaMapBytes (N, bytes of each area map)
//   offset 2     word  revision (always 1)
//   offset 4     the 7224-byte configuration record
//   offset 7228  26 area maps of N bytes each, map k at 7228 + k*N
// so the file is 7228 + 26*N bytes long.  A new file has N = 1.
//
// The record is decoded field by field; bytes behind counted-string lengths,
// the unused bytes and the reserved blocks are kept as read so that a record
// loaded and saved again is unchanged byte for byte.
//
// Indexed fields are 0-based arrays here: archivers[0] is the ARC entry,
// logfiles[0] is log file 1, allfilesListings[0] is ALLFILE1, runAllfiles[0]
// enables ALLFILE1, and so on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/counted_string.h"
#include "platform/file_system.h"
#include "platform/result.h"

namespace korva {

inline constexpr std::size_t kConfigurationHeaderSize = 4;
inline constexpr std::size_t kConfigurationRecordSize = 7224;
inline constexpr std::size_t kAreaMapsOffset = kConfigurationHeaderSize + kConfigurationRecordSize;  // 7228
static_assert(kAreaMapsOffset == 7228);
inline constexpr std::size_t kAreaMapCount = 26;
inline constexpr std::uint16_t kConfigurationRevision = 1;
inline constexpr std::size_t kArchiverCount = 7;
inline constexpr std::size_t kLogfileCount = 5;
inline constexpr std::size_t kListingCount = 5;
// One FILES.RA record; the area maps are sized from the number of them.
inline constexpr std::size_t kFilesRaRecordSize = 168;

// Y/N bytes hold the letter Y for yes; every other value means no.  The
// editor always stores one of the two letters.
inline constexpr std::uint8_t kYes = 'Y';
inline constexpr std::uint8_t kNo = 'N';
[[nodiscard]] constexpr bool isYes(std::uint8_t yesNoByte) { return yesNoByte == kYes; }
[[nodiscard]] constexpr std::uint8_t yesNo(bool yes) { return yes ? kYes : kNo; }

// The task that each area map belongs to.
namespace area_map {
inline constexpr std::size_t kAllfile1 = 0;  // ALLFILE1..ALLFILE5 are 0..4
inline constexpr std::size_t kNewfile1 = 5;  // NEWFILE1..NEWFILE5 are 5..9
inline constexpr std::size_t kScanA = 10;
inline constexpr std::size_t kRearc = 11;
inline constexpr std::size_t kFileReport = 12;
inline constexpr std::size_t kComment = 13;
inline constexpr std::size_t kXdays = 14;
inline constexpr std::size_t kXdaysDl = 15;
inline constexpr std::size_t kTopFile = 16;
inline constexpr std::size_t kLowFile = 17;
inline constexpr std::size_t kAddHead = 18;
inline constexpr std::size_t kAbc = 19;
inline constexpr std::size_t kPack = 20;
inline constexpr std::size_t kDlCount = 21;
inline constexpr std::size_t kFreqCount = 22;
inline constexpr std::size_t kKillOrp = 23;
inline constexpr std::size_t kAddMsng = 24;  // ADDMSNG and IMPORTALL
inline constexpr std::size_t kBak = 25;      // no editor page: stays all included
}  // namespace area_map

// Archiver entries in their fixed order; the archive type names are the keys
// by which settings and tasks choose an entry.
inline constexpr std::array<std::string_view, kArchiverCount> kArchiveTypeNames = {"ARC", "PAK", "ZOO", "ZIP",
                                                                                   "LZH", "ARJ", "SQZ"};

struct ArchiverEntry {
  CountedString<40> compressProgram;       // record offset 82*a
  CountedString<40> decompressProgram;     // 82*a + 41
  CountedString<40> compressParameters;    // 615 + 82*a
  CountedString<40> decompressParameters;  // 656 + 82*a
  friend bool operator==(const ArchiverEntry&, const ArchiverEntry&) = default;
};

struct LogfileSlot {
  CountedString<85> path;       // log file to archive (ARCLOG)
  CountedString<2> prefix;      // first two letters of its archive names
  CountedString<70> directory;  // directory that receives its archives
  friend bool operator==(const LogfileSlot&, const LogfileSlot&) = default;
};

struct NewfilesListing {
  CountedString<85> path;
  std::uint16_t ageDays = 0;  // files up to this many days old
  friend bool operator==(const NewfilesListing&, const NewfilesListing&) = default;
};

// The 7224-byte configuration record.  Flag bytes are 1 for yes, 0 for no;
// fields marked Y/N hold the letter Y or N (see isYes).
struct ConfigurationRecord {
  std::array<ArchiverEntry, kArchiverCount> archivers;  // ARC PAK ZOO ZIP LZH ARJ SQZ
  CountedString<40> virusScanner;
  CountedString<40> virusScannerParameters;
  std::uint16_t postArea = 0;
  std::uint16_t topLeastUsers = 0;
  std::uint16_t topLeastFiles = 0;
  std::uint16_t killDays = 0;
  std::uint16_t killDaysNoDownload = 0;
  CountedString<3> rearchiveType;
  CountedString<3> allfilesArchiveType;
  CountedString<3> logfileArchiveType;
  CountedString<3> newfilesArchiveType;
  CountedString<3> backupArchiveType;
  CountedString<70> userFileBackupPath;
  std::array<LogfileSlot, kLogfileCount> logfiles;
  std::array<CountedString<85>, kListingCount> allfilesListings;
  CountedString<50> missingDescription;
  std::array<NewfilesListing, kListingCount> newfilesListings;
  CountedString<85> workDirectory;
  CountedString<85> ticDirectory;
  CountedString<85> ticConfigFile;
  CountedString<85> messageUsageBulletin;  // bulletin base names carry no extension
  CountedString<85> fileAreaBulletin;
  CountedString<85> dailyUploadsBulletin;
  CountedString<85> dailyDownloadsBulletin;
  CountedString<85> topUploadersBulletin;
  CountedString<85> topDownloadersBulletin;
  CountedString<85> topCallersBulletin;
  CountedString<85> topPostersBulletin;
  CountedString<85> systemPath;
  CountedString<85> tempDirectory;
  CountedString<85> raLogFile;
  CountedString<85> mailerLogFile;
  CountedString<85> mostPopularFilesBulletin;
  CountedString<85> leastPopularFilesBulletin;
  CountedString<85> lowUploadersBulletin;
  CountedString<85> lowDownloadersBulletin;
  CountedString<85> lowCallersBulletin;
  CountedString<85> lowPostersBulletin;
  std::array<CountedString<85>, 2> reservedStrings;  // record offset 4858, carried unchanged
  CountedString<85> korvaLogFile;
  std::uint8_t deleteAllfilesAfterArchive = 0;            // Y/N
  std::uint8_t deleteNewfilesAfterArchive = 0;            // Y/N
  std::uint8_t deleteLogfilesAfterArchive = 0;            // Y/N
  std::uint8_t moveInsteadOfKill = 0;                     // Y/N (korva tests it for N)
  std::uint8_t importDescriptionFiles = 0;                // Y/N (korva tests it for N)
  std::uint8_t useHandlesInBulletins = 0;                 // Y/N
  std::uint8_t deleteDailyLogArchives = 0;                // Y/N
  std::array<std::uint8_t, kListingCount> runAllfiles{};  // derived from allfilesListings
  std::array<std::uint8_t, kListingCount> runNewfiles{};  // derived from newfilesListings
  std::uint8_t runScanA = 0;
  std::uint8_t runRearc = 0;
  std::uint8_t runFileReport = 0;
  std::uint8_t runComment = 0;
  std::uint8_t runXdays = 0;
  std::uint8_t runXdaysDl = 0;
  std::uint8_t runTopFile = 0;
  std::uint8_t runLowFile = 0;
  std::uint8_t runAddHead = 0;
  std::uint8_t runAbc = 0;
  std::uint8_t runPack = 0;
  std::uint8_t runDlCount = 0;
  std::uint8_t runFreqCount = 0;
  std::uint8_t runKillOrp = 0;
  std::uint8_t runAddMsng = 0;
  std::uint8_t runBak = 0;
  std::uint8_t runClean = 0;
  std::uint8_t runSwitch = 0;
  std::uint8_t runScanB = 0;
  std::uint8_t runMsgAct = 0;
  std::uint8_t runDaily = 0;
  std::uint8_t runWeekly = 0;
  std::uint8_t runMonthly = 0;
  std::uint8_t runArcLog = 0;  // derived from logfiles[].path
  std::uint8_t runBackup = 0;
  std::uint8_t unusedByte = 0;  // record offset 5158, carried unchanged
  std::uint8_t runKillOld = 0;
  std::uint8_t runUploadNotice = 0;
  std::uint8_t runCarrierNotice = 0;
  std::uint8_t runNewUserNotice = 0;
  std::uint8_t runUlReport = 0;
  std::uint8_t runDlReport = 0;
  std::uint8_t runTopUl = 0;
  std::uint8_t runTopDl = 0;
  std::uint8_t runTopPost = 0;
  std::uint8_t runTopCall = 0;
  std::uint8_t runLowUl = 0;
  std::uint8_t runLowDl = 0;
  std::uint8_t runLowPost = 0;
  std::uint8_t runLowCall = 0;
  std::uint8_t monthlyLogArchive = 0;
  std::uint8_t monthlyUserFileArchive = 0;
  std::array<std::uint8_t, 49> unusedBlock{};      // record offset 5175, carried unchanged
  std::uint8_t deleteDailyUserFileArchives = 0;    // Y/N
  std::array<std::uint8_t, 1999> reservedBlock{};  // record offset 5225, carried unchanged

  friend bool operator==(const ConfigurationRecord&, const ConfigurationRecord&) = default;
};

struct ConfigurationHeader {
  std::uint16_t areaMapBytes = 1;
  std::uint16_t revision = kConfigurationRevision;
  friend bool operator==(const ConfigurationHeader&, const ConfigurationHeader&) = default;
};

// --- Codecs -----------------------------------------------------------------

// `out` must hold at least kConfigurationRecordSize bytes.
void encodeConfigurationRecord(const ConfigurationRecord& record, std::span<std::uint8_t> out);
// Nothing when `in` is shorter than a record.
[[nodiscard]] std::optional<ConfigurationRecord> decodeConfigurationRecord(std::span<const std::uint8_t> in);
// A whole record.
[[nodiscard]] ConfigurationRecord decodeConfigurationRecord(
    const std::array<std::uint8_t, kConfigurationRecordSize>& whole);
[[nodiscard]] std::vector<std::uint8_t> encodeConfigurationRecord(const ConfigurationRecord& record);

void encodeConfigurationHeader(const ConfigurationHeader& header, std::span<std::uint8_t> out);
// Nothing when `in` is shorter than a header.
[[nodiscard]] std::optional<ConfigurationHeader> decodeConfigurationHeader(std::span<const std::uint8_t> in);
// A whole header.
[[nodiscard]] ConfigurationHeader decodeConfigurationHeader(
    const std::array<std::uint8_t, kConfigurationHeaderSize>& whole);

// --- Defaults and derived values ---------------------------------------------

// Sets every field that has a default to it, task flags (record offsets 5123
// to 5223) to 0 and deleteDailyUserFileArchives to N.  Bytes that no default
// names keep what they held.
void applyConfigurationDefaults(ConfigurationRecord& record);
// A zeroed record with the defaults applied.
[[nodiscard]] ConfigurationRecord defaultConfiguration();

// A path slot is unused when it reads "NOT USED" in any letter case.
[[nodiscard]] bool isUnusedPath(std::string_view path);
// A listing or log file slot is in use when non-empty and not "NOT USED".
[[nodiscard]] bool isPathSlotInUse(std::string_view path);
// What the editor does on saving: a path that is one blank becomes empty, an
// empty one of the fifteen listing and log file paths becomes "NOT USED", and
// runAllfiles, runNewfiles and runArcLog are recomputed from those paths.
void recomputeDerivedFlags(ConfigurationRecord& record);

// N for a FILES.RA holding `fileCount` records: fileCount / 8 rounded up.
[[nodiscard]] constexpr std::uint16_t areaMapBytesFor(std::uint32_t fileCount) {
  return static_cast<std::uint16_t>(fileCount / 8 + (fileCount % 8 != 0 ? 1 : 0));
}
// File offset of area map k for maps of N bytes.
[[nodiscard]] constexpr std::uint64_t areaMapOffset(std::size_t k, std::uint16_t areaMapBytes) {
  return kAreaMapsOffset + static_cast<std::uint64_t>(k) * areaMapBytes;
}

// --- The file ----------------------------------------------------------------

struct LoadedConfiguration {
  ConfigurationHeader header;
  ConfigurationRecord record;
  // False for a file of another revision: its record is still returned (as far
  // as the file holds it, the rest zero) because the editor keeps its bytes
  // when it replaces such a file.  korva refuses to run on it.
  [[nodiscard]] bool revisionMatches() const { return header.revision == kConfigurationRevision; }
};

// Opens the file shared (read/write, deny-none), reads header and record,
// closes it.  A file that cannot be opened is the failure (the DOS code of the
// open).  A file of the current revision shorter than 7228 bytes throws
// DosError 100.  Check revisionMatches() on the result.
[[nodiscard]] platform::DosResult<LoadedConfiguration> loadConfiguration(platform::FileSystem& fs,
                                                                         std::string_view path);

// Reads the N bytes of map k.  When the file's header holds another N (the
// editor replaced the file during a korva run), the map is read as that
// header lays the maps out and has the file's N bytes.  Open failure or a
// file too short for the map throws DosError.
[[nodiscard]] std::vector<std::uint8_t> readAreaMap(platform::FileSystem& fs, std::string_view path,
                                                    std::size_t k, std::uint16_t areaMapBytes);
// Writes map k (map.size() is N) into an existing file; failures throw.
void writeAreaMap(platform::FileSystem& fs, std::string_view path, std::size_t k,
                  std::span<const std::uint8_t> map);

// Whether area n (counted from 1) is included: no for n = 0, n > areaCount,
// or a bit beyond the map.
[[nodiscard]] bool isAreaIncluded(std::span<const std::uint8_t> map, std::uint32_t n,
                                  std::uint32_t areaCount);
// Inverts the bit of area n when 1 <= n <= areaCount (and the map holds it).
void toggleArea(std::span<std::uint8_t> map, std::uint32_t n, std::uint32_t areaCount);

// Applies the defaults over `record` (see applyConfigurationDefaults), then
// writes header {1, 1}, the record and 26 bytes 0xFF as the file, replacing
// any file of that name (through a temporary file beside it, so that a failed
// write leaves the old one as it was).  Returns the header written.  Failures
// throw DosError.
ConfigurationHeader writeNewConfiguration(platform::FileSystem& fs, std::string_view path,
                                          ConfigurationRecord& record);
// Same, from a zeroed record; returns the record written.
ConfigurationRecord writeNewConfiguration(platform::FileSystem& fs, std::string_view path);

// Whether the file holds all 26 maps of the size its header gives (it may
// hold more).  A file that cannot be opened or read throws DosError.
[[nodiscard]] bool holdsAreaMaps(platform::FileSystem& fs, std::string_view path);

// Copies the 26 maps from `source` (whose header gives the old N) into
// `target`, an existing file that already holds a copy of header and record,
// each map resized to newAreaMapBytes (new bytes 0xFF: new areas are included
// everywhere).  A source that ends inside its maps is repaired the same way:
// the bytes it still holds are kept, the missing ones read as 0xFF.  The target is cut to 7228 + 26*newN
// bytes and its header gets areaMapBytes = newN with the source's revision.  The target is not synced here
// (it is a working copy; saveConfiguration syncs it before it replaces anything).  Failures throw DosError.
void adjustAreaMaps(platform::FileSystem& fs, std::string_view sourcePath, std::string_view targetPath,
                    std::uint16_t newAreaMapBytes);

// Writes header and record at offset 0 of an existing file, leaving the maps
// behind them as they are, and syncs the file.  Failures throw DosError.
void saveConfiguration(platform::FileSystem& fs, std::string_view targetPath,
                       const ConfigurationHeader& header, const ConfigurationRecord& record);

}  // namespace korva
