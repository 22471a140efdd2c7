/*
 * Converts KORVA.MSG between its bytes and a MessageUsageFile. Decoding and encoding use the same
 * offset constants, so a field moved there moves in both directions, and compile-time checks tie
 * the offsets to the declared sizes. fresh() supplies the numbered areas when there is no usable
 * file to decode.
 */
#include "korva/bulletins/message_usage_file.h"

#include <stdexcept>

#include "encoding/bytes.h"

namespace korva::bulletins {
namespace {

// A counted string takes one length byte more than its capacity: 0 + 9 = 9, then a 4-byte count up
// to 13, 13 + 81 = 94, and two more counts up to 102.
constexpr std::size_t kBeganAt = 0;
constexpr std::size_t kCountedAt = 9;
constexpr std::size_t kFirstLineAt = 13;
constexpr std::size_t kDownloadsAt = 94;
constexpr std::size_t kUploadsAt = 98;

constexpr std::size_t kAreaNumberAt = 0;
constexpr std::size_t kReadsAt = 2;
constexpr std::size_t kPostsAt = 6;

static_assert(kBeganAt + CountedString<8>::kEncodedSize == kCountedAt);
static_assert(kFirstLineAt + CountedString<80>::kEncodedSize == kDownloadsAt);
static_assert(kUploadsAt + 4 == MessageUsageFile::kHeaderSize);
static_assert(kPostsAt + 4 == MessageUsageFile::kAreaSize);
static_assert(MessageUsageFile::kSize == 2102, "KORVA.MSG is 2102 bytes");

// `index` counts from 0: area 200 has index 199 and starts at 102 + 1990 = 2092, ending with the
// file at 2102.
std::size_t areaAt(std::size_t index) {
  return MessageUsageFile::kHeaderSize + index * MessageUsageFile::kAreaSize;
}

}  // namespace

// The numbers are needed for counting: countLog() passes over an area whose stored number differs
// from its place, so areas left at 0 would never count.
MessageUsageFile MessageUsageFile::fresh() {
  MessageUsageFile f;
  for (std::size_t i = 0; i < kMessageAreas; ++i) f.areas[i].area = static_cast<std::uint16_t>(i + 1);
  return f;
}

namespace {

// Bytes that hold at least a whole record, decoded where the record is
// made: in the optional decode() returns, or in the caller's record.
struct WholeRecord {
  // A view, not a copy: the caller's bytes must live until the conversion below is done.
  std::span<const std::uint8_t> bytes;

  operator MessageUsageFile() const {  // NOLINT(google-explicit-constructor)
    MessageUsageFile f;
    f.began = CountedString<8>::decode(bytes, kBeganAt);
    f.countedOccurrences = decodeI32(bytes, kCountedAt);
    f.logFirstLine = CountedString<80>::decode(bytes, kFirstLineAt);
    f.offlineDownloads = decodeI32(bytes, kDownloadsAt);
    f.offlineUploads = decodeI32(bytes, kUploadsAt);
    for (std::size_t i = 0; i < kMessageAreas; ++i) {
      const std::size_t at = areaAt(i);
      f.areas[i] = {decodeU16(bytes, at + kAreaNumberAt), decodeI32(bytes, at + kReadsAt),
                    decodeI32(bytes, at + kPostsAt)};
    }
    return f;
  }
};

}  // namespace

// Longer input is accepted and its tail ignored; loadUsage() tests for the exact size itself.
std::optional<MessageUsageFile> MessageUsageFile::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  return std::optional<MessageUsageFile>(std::in_place, WholeRecord{bytes});
}

MessageUsageFile MessageUsageFile::decode(const std::array<std::uint8_t, kSize>& whole) {
  return WholeRecord{whole};
}

std::array<std::uint8_t, MessageUsageFile::kSize> MessageUsageFile::encode() const {
  std::array<std::uint8_t, kSize> out{};
  began.encode(out, kBeganAt);
  encodeI32(out, kCountedAt, countedOccurrences);
  logFirstLine.encode(out, kFirstLineAt);
  encodeI32(out, kDownloadsAt, offlineDownloads);
  encodeI32(out, kUploadsAt, offlineUploads);
  for (std::size_t i = 0; i < kMessageAreas; ++i) {
    const std::size_t at = areaAt(i);
    encodeU16(out, at + kAreaNumberAt, areas[i].area);
    encodeI32(out, at + kReadsAt, areas[i].reads);
    encodeI32(out, at + kPostsAt, areas[i].posts);
  }
  return out;
}

}  // namespace korva::bulletins
