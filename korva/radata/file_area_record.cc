/*
 * Moves FILES.RA records between their 168 stored bytes and the few fields the program uses. Both
 * decode overloads end in one conversion, which copies the bytes into raw and then picks the
 * fields out of them. Encoding runs the other way, so an edited field reaches the output while
 * bytes that belong to no field come back from raw.
 */
#include "korva/radata/file_area_record.h"

#include <algorithm>
#include <stdexcept>

#include "encoding/bytes.h"

namespace korva::radata {
namespace {

// Each text takes a length byte and 40 characters, so the name fills 4 to 44 and the attributes
// follow at 45.
constexpr std::size_t kAreaNameAt = 4;
constexpr std::size_t kAreaAttributesAt = 45;
constexpr std::size_t kFilePathAt = 46;
constexpr std::size_t kAreaCostAt = 114;

static_assert(kAreaCostAt + 2 <= FileAreaRecord::kSize);
static_assert(FileAreaRecord::kSize == 168, "FILES.RA records are 168 bytes");

// Bytes that hold at least a whole record, decoded where the record is
// made: in the optional decode() returns, or in the caller's record.
struct WholeRecord {
  std::span<const std::uint8_t> bytes;

  operator FileAreaRecord() const {  // NOLINT(google-explicit-constructor)
    FileAreaRecord r;
    std::copy_n(bytes.begin(), FileAreaRecord::kSize, r.raw.begin());
    r.areaName = CountedString<40>::decode(bytes, kAreaNameAt);
    r.areaAttributes = decodeU8(bytes, kAreaAttributesAt);
    r.filePath = CountedString<40>::decode(bytes, kFilePathAt);
    r.areaCost = decodeU16(bytes, kAreaCostAt);
    return r;
  }
};

}  // namespace

std::optional<FileAreaRecord> FileAreaRecord::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  return std::optional<FileAreaRecord>(std::in_place, WholeRecord{bytes});
}

FileAreaRecord FileAreaRecord::decode(const std::array<std::uint8_t, kSize>& whole) {
  return WholeRecord{whole};
}

void FileAreaRecord::encode(std::span<std::uint8_t> out) const {
  if (out.size() < kSize) throw std::length_error("FILES.RA record buffer shorter than 168 bytes");
  // raw must go first: it still holds the field values as they were read, and copied last it would
  // undo every change made to the fields.
  std::copy(raw.begin(), raw.end(), out.begin());
  areaName.encode(out, kAreaNameAt);
  encodeU8(out, kAreaAttributesAt, areaAttributes);
  filePath.encode(out, kFilePathAt);
  encodeU16(out, kAreaCostAt, areaCost);
}

std::array<std::uint8_t, FileAreaRecord::kSize> FileAreaRecord::encode() const {
  std::array<std::uint8_t, kSize> out{};
  encode(out);
  return out;
}

}  // namespace korva::radata
