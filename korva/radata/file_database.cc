#include "korva/radata/file_database.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "encoding/bytes.h"
#include "korva/radata/crc.h"

namespace korva::radata {
namespace {

// These three tables are indexed by the value of FdbFile, so their order must stay header, index,
// text.
constexpr std::string_view kPrefix[] = {"HDR\\FDB", "IDX\\FDB", "TXT\\FDB"};
constexpr std::string_view kDirectory[] = {"HDR\\", "IDX\\", "TXT\\"};
constexpr std::string_view kLiveExtension[] = {".HDR", ".IDX", ".TXT"};

std::string joined(std::string_view base, std::string_view rest) {
  std::string out(base);
  if (!out.empty() && out.back() != '\\' && out.back() != ':') out += '\\';
  out += rest;
  return out;
}

// True when some line of the list, read as at most 5 characters, is n.
// The numbers on the valid-area list, each line read as at most 5
// characters; nothing when the list cannot be opened.
std::optional<std::vector<std::string>> listLines(platform::FileSystem& files, const std::string& listPath) {
  auto opened = files.open(listPath, kSharedReadWrite);
  if (!opened) return std::nullopt;
  platform::File& file = *opened.value();
  std::string content;
  std::array<std::uint8_t, 4096> block{};
  for (;;) {
    auto got = file.read(block);
    // A read error ends the loop just as the end of the file does, and the lines gathered so far
    // are used.
    if (!got || got.value() == 0) break;
    content.append(reinterpret_cast<const char*>(block.data()), got.value());
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find_first_of("\r\n", start);
    if (end == std::string::npos) end = content.size();
    lines.push_back(content.substr(start, std::min<std::size_t>(end - start, 5)));
    start = end + 1;
    // A CR LF pair counts as one line end. In 12 CR LF 7 the first line ends at 2, start becomes
    // 3, finds the LF there and moves on to 4, where 7 begins. Without this step every such pair
    // would add an empty line.
    if (start < content.size() && content[start - 1] == '\r' && content[start] == '\n') ++start;
  }
  return lines;
}

// True when some line of the list is n.
bool listHolds(platform::FileSystem& files, const std::string& listPath, unsigned area) {
  const auto lines = listLines(files, listPath);
  if (!lines) return false;
  // The comparison is by text, so a line with leading zeros or blanks does not match: 007 is not
  // area 7.
  const std::string wanted = std::to_string(area);
  return std::find(lines->begin(), lines->end(), wanted) != lines->end();
}

// Only the filePath field changes; raw keeps the path as read until the record is encoded. An
// empty path becomes a single backslash.
FileAreaRecord withBackslashedPath(FileAreaRecord record) {
  std::string path = record.filePath.text();
  if (path.empty() || path.back() != '\\') record.filePath.assign(path + "\\");
  return record;
}

}  // namespace

// For example, base C:\RA, kIndex, area 12 and .TMP give C:\RA\IDX\FDB12.TMP.
std::string fdbFileName(std::string_view fileBasePath, FdbFile kind, unsigned area,
                        std::string_view extension) {
  const auto k = static_cast<std::size_t>(kind);
  return joined(fileBasePath, std::string(kPrefix[k]) + std::to_string(area) + std::string(extension));
}

std::string fdbLiveName(std::string_view fileBasePath, FdbFile kind, unsigned area) {
  return fdbFileName(fileBasePath, kind, area, kLiveExtension[static_cast<std::size_t>(kind)]);
}

std::string fdbDirectory(std::string_view fileBasePath, FdbFile kind) {
  return joined(fileBasePath, kDirectory[static_cast<std::size_t>(kind)]);
}

std::optional<FileAreaRecord> loadFileArea(const FileDatabaseSite& site, unsigned area) {
  if (area == 0 || !listHolds(site.files, site.validAreaListPath, area)) return std::nullopt;
  auto file = site.files.open(site.filesRaPath, kSharedReadWrite)
                  .orThrow("radata/file_database:open-in-load-file-area");
  file->seek(static_cast<std::uint64_t>(area - 1) * FileAreaRecord::kSize)
      .orThrow("radata/file_database:seek-in-load-file-area");
  std::array<std::uint8_t, FileAreaRecord::kSize> bytes{};
  file->readExact(bytes, "radata/file_database:read-in-load-file-area");
  file->close().orThrow("radata/file_database:close-in-load-file-area");
  return withBackslashedPath(FileAreaRecord::decode(bytes));
}

std::vector<std::optional<FileAreaRecord>> loadFileAreas(const FileDatabaseSite& site, unsigned areaCount) {
  std::vector<std::optional<FileAreaRecord>> areas(areaCount + 1u);
  const auto lines = listLines(site.files, site.validAreaListPath);
  if (!lines) return areas;
  std::vector<bool> listed(areaCount + 1u, false);
  for (const auto& line : *lines) {
    if (line.empty() || line.size() > 5 || line.find_first_not_of("0123456789") != std::string::npos)
      continue;
    if (line.front() == '0') continue;  // the list writes numbers without leading zeros
    const unsigned n = static_cast<unsigned>(std::stoul(line));
    if (n >= 1 && n <= areaCount) listed[n] = true;
  }
  auto file = site.files.open(site.filesRaPath, kSharedReadWrite)
                  .orThrow("radata/file_database:open-in-load-file-areas");
  std::array<std::uint8_t, FileAreaRecord::kSize> bytes{};
  for (unsigned n = 1; n <= areaCount; ++n) {
    if (!listed[n]) continue;
    file->seek(static_cast<std::uint64_t>(n - 1) * FileAreaRecord::kSize)
        .orThrow("radata/file_database:seek-in-load-file-areas");
    file->readExact(bytes, "radata/file_database:read-in-load-file-areas");
    areas[n] = withBackslashedPath(FileAreaRecord::decode(bytes));
  }
  file->close().orThrow("radata/file_database:close-in-load-file-areas");
  return areas;
}

bool isAreaInUse(const FileDatabaseSite& site, unsigned area) {
  auto opened = site.files.open(site.liveName(FdbFile::kText, area),
                                {platform::Access::kReadWrite, platform::Share::kCompatibility});
  // Any failure to open counts as in use, whatever its cause. The answer holds only for this
  // moment, since the file is closed again before returning.
  if (!opened) return true;
  (void)opened.value()->close();
  return false;
}

namespace {
constexpr std::uint8_t kUnlisted = FileHeaderRecord::kMarkedForDeletion | FileHeaderRecord::kNotListable |
                                   FileHeaderRecord::kNotListableToo | FileHeaderRecord::kOffline;
}  // namespace

bool isListable(const FileHeaderRecord& record) {
  return !record.name.empty() && (record.attributes & kUnlisted) == 0;
}

bool isListable(FileHeaderRecord::Encoded record) {
  return !FileHeaderRecord::isHeaderLineAt(record) &&
         (FileHeaderRecord::attributesOf(record) & kUnlisted) == 0;
}

FileIndexRecord makeIndexRecord(const FileHeaderRecord& record, IndexRule rule) {
  FileIndexRecord index;
  index.name = record.name;
  index.uploadDate = record.uploadDate;
  index.descriptionOffset = record.descriptionOffset;
  // With kByName an empty name marks a header line and gives zeros. With kAlways an empty keyword
  // gives FFFFFFFF, not zero, so the two rules differ even for a header line without keywords.
  const bool summed = rule == IndexRule::kAlways || (rule == IndexRule::kByName && !record.name.empty());
  for (std::size_t k = 0; k < FileIndexRecord::kKeywordCount; ++k)
    index.keywordCrcs[k] = summed ? keywordCrc(record.keywords[k]) : 0;
  return index;
}

FileIndexRecord makeIndexRecord(std::span<const std::uint8_t, FileHeaderRecord::kSize> encodedHeader,
                                IndexRule rule) {
  // Must give the same result as the overload above, so a change to the rule belongs in both and
  // in encodeIndexRecordWith.
  const auto fields = FileHeaderRecord::decodeIndexedFields(encodedHeader);
  FileIndexRecord index;
  index.name = fields.name;
  index.uploadDate = fields.uploadDate;
  index.descriptionOffset = fields.descriptionOffset;
  const bool summed = rule == IndexRule::kAlways || (rule == IndexRule::kByName && !fields.name.empty());
  for (std::size_t k = 0; k < FileIndexRecord::kKeywordCount; ++k)
    index.keywordCrcs[k] = summed ? keywordCrc(fields.keywords[k]) : 0;
  return index;
}

namespace {

// The index record of an encoded header record, its keyword checksums by
// `crcOf`.
template <class CrcOf>
void encodeIndexRecordWith(std::span<const std::uint8_t, FileHeaderRecord::kSize> encodedHeader,
                           IndexRule rule, std::span<std::uint8_t, FileIndexRecord::kSize> out,
                           const CrcOf& crcOf) {
  using H = FileHeaderRecord;
  using I = FileIndexRecord;
  // The writes below fill the whole record, 13 + 4 + 4 + 5 * 4 = 41 bytes, so out needs no
  // clearing first.
  const std::uint8_t* header = encodedHeader.data();
  std::uint8_t* index = out.data();
  // The name with every byte of its field, the stamp and the offset as
  // they lie: the decoders and encoders carry them unchanged.
  std::memcpy(index + I::kNameAt, header + H::kNameAt, CountedString<12>::kEncodedSize);
  std::memcpy(index + I::kUploadDateAt, header + H::kUploadDateAt, 4);
  std::memcpy(index + I::kDescriptionOffsetAt, header + H::kDescriptionOffsetAt, 4);
  // The first byte of the name field is its length, so nonzero here means the same as a name that
  // is not empty.
  const bool summed = rule == IndexRule::kAlways || (rule == IndexRule::kByName && header[H::kNameAt] != 0);
  for (std::size_t k = 0; k < I::kKeywordCount; ++k) {
    // The view covers the length byte and all 15 character places, 16 bytes, whatever the
    // keyword's length.
    const auto field = std::span<const std::uint8_t, CountedString<15>::kEncodedSize>(
        encodedHeader.data() + H::kKeywordsAt + H::kKeywordStride * k, CountedString<15>::kEncodedSize);
    encodeU32(out, I::kKeywordCrcsAt + 4 * k, summed ? crcOf(field) : 0);
  }
}

}  // namespace

void encodeIndexRecord(std::span<const std::uint8_t, FileHeaderRecord::kSize> encodedHeader, IndexRule rule,
                       std::span<std::uint8_t, FileIndexRecord::kSize> out) {
  encodeIndexRecordWith(
      encodedHeader, rule, out,
      [](std::span<const std::uint8_t, CountedString<15>::kEncodedSize> field) { return keywordCrc(field); });
}

// The cache is held by reference, so keywords summed for one record can be found again for the
// next when the caller passes the same crcs.
void encodeIndexRecord(std::span<const std::uint8_t, FileHeaderRecord::kSize> encodedHeader, IndexRule rule,
                       std::span<std::uint8_t, FileIndexRecord::kSize> out, KeywordCrcCache& crcs) {
  encodeIndexRecordWith(encodedHeader, rule, out,
                        [&](std::span<const std::uint8_t, CountedString<15>::kEncodedSize> field) {
                          return crcs.crcOf(field);
                        });
}

}  // namespace korva::radata
