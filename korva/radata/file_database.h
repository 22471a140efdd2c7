// The file database of RemoteAccess's file areas: where an area's files lie,
// which areas a run may touch, the in-use test, the listable test and the
// index record that belongs to a header record.
//
// Area n keeps three files under the file database directory (CONFIG.RA's
// fileBasePath): HDR\FDB<n>.HDR (194-byte header records in listing order),
// IDX\FDB<n>.IDX (a 41-byte index record per header record, same order) and
// TXT\FDB<n>.TXT (the descriptions, each ended by one zero byte, found only
// through a header record's descriptionOffset).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/radata/crc.h"
#include "korva/radata/file_area_record.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "platform/file_system.h"

namespace korva::radata {

enum class FdbFile { kHeader, kIndex, kText };

// fileBasePath + "HDR\FDB" / "IDX\FDB" / "TXT\FDB" + n in decimal (no
// leading zeros) + extension (".HDR", ".IDX", ".TXT", ".TMP", ".BAK", ...).
[[nodiscard]] std::string fdbFileName(std::string_view fileBasePath, FdbFile kind, unsigned area,
                                      std::string_view extension);
// The live name: ".HDR", ".IDX" or ".TXT" by kind.
[[nodiscard]] std::string fdbLiveName(std::string_view fileBasePath, FdbFile kind, unsigned area);
// The directory of one kind, "...\HDR\" etc.
[[nodiscard]] std::string fdbDirectory(std::string_view fileBasePath, FdbFile kind);

// What the area operations need to find their files.
struct FileDatabaseSite {
  platform::FileSystem& files;
  std::string fileBasePath;       // ends with a backslash
  std::string filesRaPath;        // RemoteAccess's FILES.RA
  std::string validAreaListPath;  // the run's valid-area list, one number a line

  [[nodiscard]] std::string fileName(FdbFile kind, unsigned area, std::string_view extension) const {
    return fdbFileName(fileBasePath, kind, area, extension);
  }
  [[nodiscard]] std::string liveName(FdbFile kind, unsigned area) const {
    return fdbLiveName(fileBasePath, kind, area);
  }
};

// Opens a header, index or description file deny-none for reading and
// writing (DOS access mode 42h).
inline constexpr platform::OpenMode kSharedReadWrite{platform::Access::kReadWrite,
                                                     platform::Share::kDenyNone};

// The FILES.RA record of area n when n is on the valid-area list; nothing
// otherwise (also when the list cannot be opened).  The list and FILES.RA
// are read afresh on every call.  The returned filePath ends with a
// backslash (cut to 40 characters).  A FILES.RA that lacks record n is
// fatal (DosError), as the list promised the area.
[[nodiscard]] std::optional<FileAreaRecord> loadFileArea(const FileDatabaseSite& site, unsigned area);

// loadFileArea for every area from 1 to areaCount at once, reading the list
// and FILES.RA once (index 0 unused): the same records loadFileArea gives,
// for tasks that look at every area again and again.
[[nodiscard]] std::vector<std::optional<FileAreaRecord>> loadFileAreas(const FileDatabaseSite& site,
                                                                       unsigned areaCount);

// True when TXT\FDB<n>.TXT cannot be opened in compatibility mode: another
// program (a RemoteAccess node) has it open.  The file is closed at once.
[[nodiscard]] bool isAreaInUse(const FileDatabaseSite& site, unsigned area);

// A file entry that listings show: a name, and none of the attribute bits
// 0 (marked for deletion), 1, 3 (not listable) and 5 (offline) set.
[[nodiscard]] bool isListable(const FileHeaderRecord& record);
// The same of an encoded record.
[[nodiscard]] bool isListable(FileHeaderRecord::Encoded record);

// How the keyword checksums of an index record are made.
enum class IndexRule {
  kByName,  // keywordCrc of each keyword for a file entry, zero for a header line
  kAlways,  // keywordCrc of each keyword, header lines too
  kZero,    // all five zero
};

// The index record of a header record: its name, upload date and
// description offset, and the checksums by rule.
[[nodiscard]] FileIndexRecord makeIndexRecord(const FileHeaderRecord& record, IndexRule rule);
// The same of an encoded header record, decoding only what the index needs.
[[nodiscard]] FileIndexRecord makeIndexRecord(
    std::span<const std::uint8_t, FileHeaderRecord::kSize> encodedHeader, IndexRule rule);
// The encoded index record of an encoded header record, made from the
// bytes without decoding the record: the bytes of
// makeIndexRecord(encodedHeader, rule).encode().
void encodeIndexRecord(std::span<const std::uint8_t, FileHeaderRecord::kSize> encodedHeader, IndexRule rule,
                       std::span<std::uint8_t, FileIndexRecord::kSize> out);
// The same, with the keyword checksums taken from (and added to) `crcs`.
void encodeIndexRecord(std::span<const std::uint8_t, FileHeaderRecord::kSize> encodedHeader, IndexRule rule,
                       std::span<std::uint8_t, FileIndexRecord::kSize> out, KeywordCrcCache& crcs);

}  // namespace korva::radata
