/*
 * Converts user records between their 1016-byte disk form and a struct with decoded fields.
 * Decoding keeps the whole image in raw and then reads the known fields out of it. Encoding starts
 * from raw and lays the current field values over it, so a change to a decoded field reaches the
 * output, while a change made in raw at the same place is overwritten.
 */
#include "korva/radata/user_record.h"

#include <algorithm>
#include <stdexcept>

#include "encoding/bytes.h"

namespace korva::radata {
namespace {

constexpr std::size_t kNameAt = 0;
constexpr std::size_t kLocationAt = UserRecord::kLocationAt;
constexpr std::size_t kHandleAt = 266;
constexpr std::size_t kCleanedMarkAt = UserRecord::kCleanedMarkAt;
constexpr std::size_t kMessagesPostedAt = 448;
constexpr std::size_t kCallsAt = 456;
constexpr std::size_t kUploadsAt = 460;
constexpr std::size_t kDownloadsAt = 464;

// Downloads lies furthest into the record and ends at 468, so this one check covers the places
// before it too.
static_assert(kDownloadsAt + 4 <= UserRecord::kSize);
static_assert(UserRecord::kSize == 1016, "user records are 1016 bytes");

// Bytes that hold at least a whole record, decoded where the record is
// made: in the optional decode() returns, or in the caller's record.
struct WholeRecord {
  std::span<const std::uint8_t> bytes;

  operator UserRecord() const {  // NOLINT(google-explicit-constructor)
    UserRecord r;
    // Nothing here checks the size: 1016 bytes are read whatever the span holds. One decode()
    // tests the length first, the other takes an array of exactly that size.
    std::copy_n(bytes.begin(), UserRecord::kSize, r.raw.begin());
    r.name = CountedString<35>::decode(bytes, kNameAt);
    r.location = CountedString<25>::decode(bytes, kLocationAt);
    r.handle = CountedString<35>::decode(bytes, kHandleAt);
    r.cleanedMark = decodeU8(bytes, kCleanedMarkAt);
    r.messagesPosted = decodeU16(bytes, kMessagesPostedAt);
    r.calls = decodeI32(bytes, kCallsAt);
    r.uploads = decodeI32(bytes, kUploadsAt);
    r.downloads = decodeI32(bytes, kDownloadsAt);
    return r;
  }
};

}  // namespace

std::optional<UserRecord> UserRecord::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  return std::optional<UserRecord>(std::in_place, WholeRecord{bytes});
}

UserRecord UserRecord::decode(const std::array<std::uint8_t, kSize>& whole) { return WholeRecord{whole}; }

void UserRecord::encode(std::span<std::uint8_t> out) const {
  // Tested before the first write, so a buffer that is too short is left untouched.
  if (out.size() < kSize) throw std::length_error("user record buffer shorter than 1016 bytes");
  // The raw image has to go first; copied after the fields, it would put their old values back.
  std::copy(raw.begin(), raw.end(), out.begin());
  name.encode(out, kNameAt);
  location.encode(out, kLocationAt);
  handle.encode(out, kHandleAt);
  encodeU8(out, kCleanedMarkAt, cleanedMark);
  encodeU16(out, kMessagesPostedAt, messagesPosted);
  encodeI32(out, kCallsAt, calls);
  encodeI32(out, kUploadsAt, uploads);
  encodeI32(out, kDownloadsAt, downloads);
}

std::array<std::uint8_t, UserRecord::kSize> UserRecord::encode() const {
  std::array<std::uint8_t, kSize> out{};
  encode(out);
  return out;
}

}  // namespace korva::radata
