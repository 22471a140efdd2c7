/*
 * Converts 224-byte message area records, interpreting only the name and the area type. Decoding
 * keeps the whole input in raw and encode() lays the two fields over it, so the remaining bytes
 * pass through unchanged.
 */
#include "korva/radata/message_area_record.h"

#include <algorithm>
#include <stdexcept>

#include "encoding/bytes.h"

namespace korva::radata {
namespace {

constexpr std::size_t kNameAt = 4;
constexpr std::size_t kAreaTypeAt = 46;

// The name takes bytes 4 to 44, so byte 45 lies between the two fields and travels in raw; hence
// the test is <= and not ==.
static_assert(kNameAt + CountedString<40>::kEncodedSize <= kAreaTypeAt);
static_assert(MessageAreaRecord::kSize == 224, "MESSAGES.RA records are 224 bytes");

// Bytes that hold at least a whole record, decoded where the record is
// made: in the optional decode() returns, or in the caller's record.
struct WholeRecord {
  std::span<const std::uint8_t> bytes;

  operator MessageAreaRecord() const {  // NOLINT(google-explicit-constructor)
    MessageAreaRecord r;
    std::copy_n(bytes.begin(), MessageAreaRecord::kSize, r.raw.begin());
    r.name = CountedString<40>::decode(bytes, kNameAt);
    r.areaType = decodeU8(bytes, kAreaTypeAt);
    return r;
  }
};

}  // namespace

std::optional<MessageAreaRecord> MessageAreaRecord::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  return std::optional<MessageAreaRecord>(std::in_place, WholeRecord{bytes});
}

MessageAreaRecord MessageAreaRecord::decode(const std::array<std::uint8_t, kSize>& whole) {
  return WholeRecord{whole};
}

void MessageAreaRecord::encode(std::span<std::uint8_t> out) const {
  if (out.size() < kSize) throw std::length_error("MESSAGES.RA record buffer shorter than 224 bytes");
  // Goes first so that the fields win; in the reverse order a changed name or type would be
  // overwritten with the decoded bytes.
  std::copy(raw.begin(), raw.end(), out.begin());
  name.encode(out, kNameAt);
  encodeU8(out, kAreaTypeAt, areaType);
}

std::array<std::uint8_t, MessageAreaRecord::kSize> MessageAreaRecord::encode() const {
  std::array<std::uint8_t, kSize> out{};
  encode(out);
  return out;
}

}  // namespace korva::radata
