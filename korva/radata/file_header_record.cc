#include "korva/radata/file_header_record.h"

#include <algorithm>
#include <stdexcept>

#include "encoding/bytes.h"

namespace korva::radata {
namespace {

constexpr std::size_t kNameAt = FileHeaderRecord::kNameAt;
constexpr std::size_t kUploadDateAt = FileHeaderRecord::kUploadDateAt;
constexpr std::size_t kKeywordsAt = FileHeaderRecord::kKeywordsAt;
constexpr std::size_t kKeywordStride = FileHeaderRecord::kKeywordStride;
constexpr std::size_t kDescriptionOffsetAt = FileHeaderRecord::kDescriptionOffsetAt;
constexpr std::size_t kSizeAt = 13;
constexpr std::size_t kCrc32At = 17;
constexpr std::size_t kUploaderAt = 21;
constexpr std::size_t kFileDateAt = 61;
constexpr std::size_t kLastDownloadAt = 65;
constexpr std::size_t kTimesDownloadedAt = 69;
constexpr std::size_t kAttributesAt = FileHeaderRecord::kAttributesAt;
constexpr std::size_t kPasswordAt = 72;
constexpr std::size_t kCostAt = 168;

static_assert(kDescriptionOffsetAt + 4 == FileHeaderRecord::kReservedAt);
static_assert(kCostAt + 2 == kDescriptionOffsetAt);
static_assert(kKeywordsAt + FileHeaderRecord::kKeywordCount * kKeywordStride == kCostAt);
static_assert(FileHeaderRecord::kReservedAt + FileHeaderRecord::kReservedSize == FileHeaderRecord::kSize);
static_assert(FileHeaderRecord::kSize == 194, "header records are 194 bytes");

// Bytes that hold at least a whole record, decoded where the record is
// made (in the optional the decoder returns, or in the caller's record).
struct WholeRecord {
  // A view of the caller's bytes. The conversion below does no length check, so at least 194 bytes
  // must be established beforehand.
  std::span<const std::uint8_t> bytes;

  operator FileHeaderRecord() const {  // NOLINT(google-explicit-constructor)
    FileHeaderRecord r;
    // The count is kSize and not the span's length, as the span may be longer than one record.
    std::copy_n(bytes.begin(), FileHeaderRecord::kSize, r.raw.begin());
    r.name = CountedString<12>::decode(bytes, kNameAt);
    r.size = decodeU32(bytes, kSizeAt);
    r.crc32 = decodeU32(bytes, kCrc32At);
    r.uploader = CountedString<35>::decode(bytes, kUploaderAt);
    r.uploadDate = decodeU32(bytes, kUploadDateAt);
    r.fileDate = decodeU32(bytes, kFileDateAt);
    r.lastDownload = decodeU32(bytes, kLastDownloadAt);
    r.timesDownloaded = decodeU16(bytes, kTimesDownloadedAt);
    r.attributes = decodeU8(bytes, kAttributesAt);
    r.password = CountedString<15>::decode(bytes, kPasswordAt);
    for (std::size_t k = 0; k < FileHeaderRecord::kKeywordCount; ++k)
      r.keywords[k] = CountedString<15>::decode(bytes, kKeywordsAt + kKeywordStride * k);
    r.cost = decodeU16(bytes, kCostAt);
    r.descriptionOffset = decodeU32(bytes, kDescriptionOffsetAt);
    return r;
  }
};

}  // namespace

std::optional<FileHeaderRecord> FileHeaderRecord::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  // std::in_place builds the record inside the optional from WholeRecord, which runs the
  // conversion operator.
  return std::optional<FileHeaderRecord>(std::in_place, WholeRecord{bytes});
}

FileHeaderRecord FileHeaderRecord::decode(const std::array<std::uint8_t, kSize>& whole) {
  return WholeRecord{whole};
}

// The fixed-extent span makes a length check unnecessary. The result has no raw copy, so a header
// record cannot be rebuilt from it.
FileHeaderRecord::IndexedFields FileHeaderRecord::decodeIndexedFields(
    std::span<const std::uint8_t, kSize> whole) {
  const std::span<const std::uint8_t> bytes = whole;
  IndexedFields f;
  f.name = CountedString<12>::decode(bytes, kNameAt);
  f.uploadDate = decodeU32(bytes, kUploadDateAt);
  for (std::size_t k = 0; k < kKeywordCount; ++k)
    f.keywords[k] = CountedString<15>::decode(bytes, kKeywordsAt + kKeywordStride * k);
  f.descriptionOffset = decodeU32(bytes, kDescriptionOffsetAt);
  return f;
}

CountedString<12> FileHeaderRecord::nameOf(Encoded bytes) {
  return CountedString<12>::decode(bytes, kNameAt);
}

std::string_view FileHeaderRecord::nameTextOf(Encoded bytes) {
  const std::size_t length = std::min<std::size_t>(bytes[kNameAt], CountedString<12>::kCapacity);
  return {reinterpret_cast<const char*>(bytes.data() + kNameAt + 1), length};
}

// The byte at offset 0 is the name's length, so zero means an empty name.
bool FileHeaderRecord::isHeaderLineAt(Encoded bytes) { return bytes[kNameAt] == 0; }

std::uint8_t FileHeaderRecord::attributesOf(Encoded bytes) { return decodeU8(bytes, kAttributesAt); }

std::uint32_t FileHeaderRecord::descriptionOffsetOf(Encoded bytes) {
  return decodeU32(bytes, kDescriptionOffsetAt);
}

std::uint32_t FileHeaderRecord::sizeOf(Encoded bytes) { return decodeU32(bytes, kSizeAt); }

std::uint32_t FileHeaderRecord::fileDateOf(Encoded bytes) { return decodeU32(bytes, kFileDateAt); }
std::uint32_t FileHeaderRecord::uploadDateOf(Encoded bytes) { return decodeU32(bytes, kUploadDateAt); }

// Overwrites bytes 170 to 173 in place and leaves the rest of the record as it was.
void FileHeaderRecord::setDescriptionOffset(std::span<std::uint8_t, kSize> bytes, std::uint32_t offset) {
  encodeU32(bytes, kDescriptionOffsetAt, offset);
}

void FileHeaderRecord::encode(std::span<std::uint8_t> out) const {
  if (out.size() < kSize) throw std::length_error("file header record buffer shorter than 194 bytes");
  // raw has to go first: copied after the fields, it would put the decoded values back over any
  // changes made since. A default-constructed record has an all-zero raw, so its reserved bytes
  // come out as zero.
  std::copy(raw.begin(), raw.end(), out.begin());
  name.encode(out, kNameAt);
  encodeU32(out, kSizeAt, size);
  encodeU32(out, kCrc32At, crc32);
  uploader.encode(out, kUploaderAt);
  encodeU32(out, kUploadDateAt, uploadDate);
  encodeU32(out, kFileDateAt, fileDate);
  encodeU32(out, kLastDownloadAt, lastDownload);
  encodeU16(out, kTimesDownloadedAt, timesDownloaded);
  encodeU8(out, kAttributesAt, attributes);
  password.encode(out, kPasswordAt);
  for (std::size_t k = 0; k < kKeywordCount; ++k) keywords[k].encode(out, kKeywordsAt + kKeywordStride * k);
  encodeU16(out, kCostAt, cost);
  encodeU32(out, kDescriptionOffsetAt, descriptionOffset);
}

std::array<std::uint8_t, FileHeaderRecord::kSize> FileHeaderRecord::encode() const {
  std::array<std::uint8_t, kSize> out{};
  encode(out);
  return out;
}

}  // namespace korva::radata
