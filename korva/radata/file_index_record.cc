/*
 * Converts 41-byte index records to and from FileIndexRecord. Decoding goes through WholeRecord,
 * whose conversion operator reads the fields at fixed offsets, and encode() writes them back at
 * the same offsets. The fields cover the record completely, so no raw copy is kept.
 */
#include "korva/radata/file_index_record.h"

#include <stdexcept>

#include "encoding/bytes.h"

namespace korva::radata {
namespace {

constexpr std::size_t kNameAt = FileIndexRecord::kNameAt;
constexpr std::size_t kUploadDateAt = FileIndexRecord::kUploadDateAt;
constexpr std::size_t kKeywordCrcsAt = FileIndexRecord::kKeywordCrcsAt;
constexpr std::size_t kDescriptionOffsetAt = FileIndexRecord::kDescriptionOffsetAt;

// Together these prove that the fields adjoin: 0 + 13 = 13, 13 + 4 = 17, 17 + 20 = 37 and 37 + 4 =
// 41. Bytes in a gap would be lost on encoding, as there is no raw copy to restore them from.
static_assert(kNameAt + CountedString<12>::kEncodedSize == kUploadDateAt);
static_assert(kUploadDateAt + 4 == kKeywordCrcsAt);
static_assert(kKeywordCrcsAt + 4 * FileIndexRecord::kKeywordCount == kDescriptionOffsetAt);
static_assert(kDescriptionOffsetAt + 4 == FileIndexRecord::kSize);
static_assert(FileIndexRecord::kSize == 41, "index records are 41 bytes");

// Bytes that hold at least a whole record, decoded where the record is
// made: in the optional decode() returns, or in the caller's record.
struct WholeRecord {
  std::span<const std::uint8_t> bytes;

  operator FileIndexRecord() const {  // NOLINT(google-explicit-constructor)
    FileIndexRecord r;
    r.name = CountedString<12>::decode(bytes, kNameAt);
    r.uploadDate = decodeU32(bytes, kUploadDateAt);
    for (std::size_t k = 0; k < FileIndexRecord::kKeywordCount; ++k)
      r.keywordCrcs[k] = decodeU32(bytes, kKeywordCrcsAt + 4 * k);
    r.descriptionOffset = decodeU32(bytes, kDescriptionOffsetAt);
    return r;
  }
};

}  // namespace

std::optional<FileIndexRecord> FileIndexRecord::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  return std::optional<FileIndexRecord>(std::in_place, WholeRecord{bytes});
}

FileIndexRecord FileIndexRecord::decode(const std::array<std::uint8_t, kSize>& whole) {
  return WholeRecord{whole};
}

void FileIndexRecord::encode(std::span<std::uint8_t> out) const {
  // Checked before the first write, so a short buffer is left untouched.
  if (out.size() < kSize) throw std::length_error("file index record buffer shorter than 41 bytes");
  name.encode(out, kNameAt);
  encodeU32(out, kUploadDateAt, uploadDate);
  // The last checksum, k = 4, goes to 17 + 16 = 33 and ends at 37, where the description offset
  // begins.
  for (std::size_t k = 0; k < kKeywordCount; ++k) encodeU32(out, kKeywordCrcsAt + 4 * k, keywordCrcs[k]);
  encodeU32(out, kDescriptionOffsetAt, descriptionOffset);
}

std::array<std::uint8_t, FileIndexRecord::kSize> FileIndexRecord::encode() const {
  std::array<std::uint8_t, kSize> out{};
  encode(out);
  return out;
}

}  // namespace korva::radata
