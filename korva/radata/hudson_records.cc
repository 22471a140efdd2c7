/*
 * Converts the five record types of the Hudson message base to and from their fixed-size
 * encodings. One WholeRecord view serves them all: it has a conversion operator per record type,
 * and the type being constructed picks the operator. Each decode() over a span checks the length
 * first and gives nothing when it is short, while each encode() into a span throws. The array
 * forms need no check by the caller, because their type fixes the size. No record keeps a raw
 * copy, since its fields cover all of its bytes.
 */
#include "korva/radata/hudson_records.h"

#include <stdexcept>
#include <string>

#include "encoding/bytes.h"

namespace korva::radata {
namespace {

// MSGINFO.BBS
constexpr std::size_t kLowMessageAt = 0;
constexpr std::size_t kHighMessageAt = 2;
constexpr std::size_t kTotalMessagesAt = 4;
// Areas count from 1 but areaMessages from 0: area 1 is element 0 at offset 6, and area 200 is
// element 199 at 6 + 398 = 404, the last two bytes of the record.
constexpr std::size_t kAreaMessagesAt = 6;  // area b at 4 + 2b
static_assert(kAreaMessagesAt + 2 * kHudsonAreas == MessageInfoRecord::kSize);
static_assert(MessageInfoRecord::kSize == 406, "MSGINFO.BBS holds one 406-byte record");

// MSGIDX.BBS
constexpr std::size_t kIndexNumberAt = 0;
constexpr std::size_t kIndexAreaAt = 2;
static_assert(kIndexAreaAt + 1 == MessageIndexRecord::kSize);
static_assert(MessageIndexRecord::kSize == 3, "MSGIDX.BBS records are 3 bytes");

// MSGTOIDX.BBS
constexpr std::size_t kToIndexNameAt = 0;
static_assert(kToIndexNameAt + CountedString<35>::kEncodedSize == MessageToIndexRecord::kSize);
static_assert(MessageToIndexRecord::kSize == 36, "MSGTOIDX.BBS records are 36 bytes");

// MSGHDR.BBS
constexpr std::size_t kNumberAt = 0;
constexpr std::size_t kPreviousReplyAt = 2;
constexpr std::size_t kNextReplyAt = 4;
constexpr std::size_t kTimesReadAt = 6;
constexpr std::size_t kFirstTextRecordAt = 8;
constexpr std::size_t kTextRecordsAt = 10;
// Six 16-bit fields fill offsets 0 to 11; the network bytes follow from 12 to 23, so the attribute
// starts at 24.
constexpr std::size_t kNetworkAt = 12;
constexpr std::size_t kAttributeAt = 24;
constexpr std::size_t kNetworkAttributeAt = 25;
constexpr std::size_t kAreaAt = 26;
// The time takes 6 bytes (27 to 32), the date 9 (33 to 41), the two names 36 each (42 to 77 and 78
// to 113) and the subject 73 (114 to 186). The asserts below tie each string to the next, so
// changing one capacity stops the build until the offsets are adjusted.
constexpr std::size_t kTimeAt = 27;
constexpr std::size_t kDateAt = 33;
constexpr std::size_t kToAt = 42;
constexpr std::size_t kFromAt = 78;
constexpr std::size_t kSubjectAt = 114;
static_assert(kNetworkAt + MessageHeaderRecord::kNetworkBytes == kAttributeAt);
static_assert(kTimeAt + CountedString<5>::kEncodedSize == kDateAt);
static_assert(kDateAt + CountedString<8>::kEncodedSize == kToAt);
static_assert(kToAt + CountedString<35>::kEncodedSize == kFromAt);
static_assert(kFromAt + CountedString<35>::kEncodedSize == kSubjectAt);
static_assert(kSubjectAt + CountedString<72>::kEncodedSize == MessageHeaderRecord::kSize);
static_assert(MessageHeaderRecord::kSize == 187, "MSGHDR.BBS records are 187 bytes");

// MSGTXT.BBS
constexpr std::size_t kTextAt = 0;
static_assert(kTextAt + CountedString<255>::kEncodedSize == MessageTextRecord::kSize);
static_assert(MessageTextRecord::kSize == 256, "MSGTXT.BBS records are 256 bytes");

// Shared by the encode() overloads that take a span. The message is built only on failure, for
// example "MSGIDX.BBS record buffer shorter than 3 bytes".
void requireSize(std::size_t have, std::size_t need, const char* what) {
  if (have < need)
    throw std::length_error(std::string(what) + " shorter than " + std::to_string(need) + " bytes");
}

// Bytes that hold at least a whole record, decoded where the record is
// made: in the optional decode() returns, or in the caller's record.
struct WholeRecord {
  // Neither owned nor measured here: each operator reads up to its own record's size, so the
  // length must already have been checked against that type's kSize.
  std::span<const std::uint8_t> bytes;

  // Chosen when a MessageInfoRecord is initialised from a WholeRecord. The operators differ in
  // target type alone, so a conversion has to name its type, as the return types and optionals
  // below do.
  operator MessageInfoRecord() const {  // NOLINT(google-explicit-constructor)
    MessageInfoRecord r;
    r.lowMessage = decodeU16(bytes, kLowMessageAt);
    r.highMessage = decodeU16(bytes, kHighMessageAt);
    r.totalMessages = decodeU16(bytes, kTotalMessagesAt);
    for (std::size_t b = 0; b < kHudsonAreas; ++b)
      r.areaMessages[b] = decodeU16(bytes, kAreaMessagesAt + 2 * b);
    return r;
  }

  operator MessageIndexRecord() const {  // NOLINT(google-explicit-constructor)
    MessageIndexRecord r;
    r.number = decodeU16(bytes, kIndexNumberAt);
    r.area = decodeU8(bytes, kIndexAreaAt);
    return r;
  }

  operator MessageToIndexRecord() const {  // NOLINT(google-explicit-constructor)
    MessageToIndexRecord r;
    r.to = CountedString<35>::decode(bytes, kToIndexNameAt);
    return r;
  }

  operator MessageHeaderRecord() const {  // NOLINT(google-explicit-constructor)
    MessageHeaderRecord r;
    r.number = decodeU16(bytes, kNumberAt);
    r.previousReply = decodeU16(bytes, kPreviousReplyAt);
    r.nextReply = decodeU16(bytes, kNextReplyAt);
    r.timesRead = decodeU16(bytes, kTimesReadAt);
    r.firstTextRecord = decodeU16(bytes, kFirstTextRecordAt);
    r.textRecords = decodeU16(bytes, kTextRecordsAt);
    // Taken over byte by byte without interpretation, so encode() can write them back exactly as
    // read.
    for (std::size_t i = 0; i < MessageHeaderRecord::kNetworkBytes; ++i)
      r.network[i] = decodeU8(bytes, kNetworkAt + i);
    r.attribute = decodeU8(bytes, kAttributeAt);
    r.networkAttribute = decodeU8(bytes, kNetworkAttributeAt);
    r.area = decodeU8(bytes, kAreaAt);
    r.time = CountedString<5>::decode(bytes, kTimeAt);
    r.date = CountedString<8>::decode(bytes, kDateAt);
    r.to = CountedString<35>::decode(bytes, kToAt);
    r.from = CountedString<35>::decode(bytes, kFromAt);
    r.subject = CountedString<72>::decode(bytes, kSubjectAt);
    return r;
  }

  operator MessageTextRecord() const {  // NOLINT(google-explicit-constructor)
    MessageTextRecord r;
    r.text = CountedString<255>::decode(bytes, kTextAt);
    return r;
  }
};

}  // namespace

std::optional<MessageInfoRecord> MessageInfoRecord::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  return std::optional<MessageInfoRecord>(std::in_place, WholeRecord{bytes});
}

// No length check is needed, as the array type holds exactly 406 bytes. The view made of it is
// used up before this returns, so nothing refers to the array afterwards.
MessageInfoRecord MessageInfoRecord::decode(const std::array<std::uint8_t, kSize>& whole) {
  return WholeRecord{whole};
}

void MessageInfoRecord::encode(std::span<std::uint8_t> out) const {
  // Comes before the first write, so a failure leaves the buffer unchanged.
  requireSize(out.size(), kSize, "MSGINFO.BBS record buffer");
  encodeU16(out, kLowMessageAt, lowMessage);
  encodeU16(out, kHighMessageAt, highMessage);
  encodeU16(out, kTotalMessagesAt, totalMessages);
  for (std::size_t b = 0; b < kHudsonAreas; ++b) encodeU16(out, kAreaMessagesAt + 2 * b, areaMessages[b]);
}

std::array<std::uint8_t, MessageInfoRecord::kSize> MessageInfoRecord::encode() const {
  // The buffer is exactly kSize long, so requireSize cannot throw here. operator== compares two
  // such arrays, so records are equal when their encodings are.
  std::array<std::uint8_t, kSize> out{};
  encode(out);
  return out;
}

std::optional<MessageIndexRecord> MessageIndexRecord::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  // Bytes beyond the first three are ignored, so to read another record the span has to begin at
  // that record: record n, counted from 0, starts at 3n.
  return std::optional<MessageIndexRecord>(std::in_place, WholeRecord{bytes});
}

MessageIndexRecord MessageIndexRecord::decode(const std::array<std::uint8_t, kSize>& whole) {
  return WholeRecord{whole};
}

void MessageIndexRecord::encode(std::span<std::uint8_t> out) const {
  requireSize(out.size(), kSize, "MSGIDX.BBS record buffer");
  encodeU16(out, kIndexNumberAt, number);
  encodeU8(out, kIndexAreaAt, area);
}

std::array<std::uint8_t, MessageIndexRecord::kSize> MessageIndexRecord::encode() const {
  std::array<std::uint8_t, kSize> out{};
  encode(out);
  return out;
}

std::optional<MessageToIndexRecord> MessageToIndexRecord::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  return std::optional<MessageToIndexRecord>(std::in_place, WholeRecord{bytes});
}

MessageToIndexRecord MessageToIndexRecord::decode(const std::array<std::uint8_t, kSize>& whole) {
  return WholeRecord{whole};
}

void MessageToIndexRecord::encode(std::span<std::uint8_t> out) const {
  requireSize(out.size(), kSize, "MSGTOIDX.BBS record buffer");
  to.encode(out, kToIndexNameAt);
}

std::array<std::uint8_t, MessageToIndexRecord::kSize> MessageToIndexRecord::encode() const {
  std::array<std::uint8_t, kSize> out{};
  encode(out);
  return out;
}

std::optional<MessageHeaderRecord> MessageHeaderRecord::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  return std::optional<MessageHeaderRecord>(std::in_place, WholeRecord{bytes});
}

MessageHeaderRecord MessageHeaderRecord::decode(const std::array<std::uint8_t, kSize>& whole) {
  return WholeRecord{whole};
}

// The fields do not overlap and there is no raw copy beneath them, so the order of these writes
// does not affect the result; only the offsets matter.
void MessageHeaderRecord::encode(std::span<std::uint8_t> out) const {
  requireSize(out.size(), kSize, "MSGHDR.BBS record buffer");
  encodeU16(out, kNumberAt, number);
  encodeU16(out, kPreviousReplyAt, previousReply);
  encodeU16(out, kNextReplyAt, nextReply);
  encodeU16(out, kTimesReadAt, timesRead);
  encodeU16(out, kFirstTextRecordAt, firstTextRecord);
  encodeU16(out, kTextRecordsAt, textRecords);
  for (std::size_t i = 0; i < kNetworkBytes; ++i) encodeU8(out, kNetworkAt + i, network[i]);
  encodeU8(out, kAttributeAt, attribute);
  encodeU8(out, kNetworkAttributeAt, networkAttribute);
  encodeU8(out, kAreaAt, area);
  time.encode(out, kTimeAt);
  date.encode(out, kDateAt);
  to.encode(out, kToAt);
  from.encode(out, kFromAt);
  subject.encode(out, kSubjectAt);
}

std::array<std::uint8_t, MessageHeaderRecord::kSize> MessageHeaderRecord::encode() const {
  std::array<std::uint8_t, kSize> out{};
  encode(out);
  return out;
}

std::optional<MessageTextRecord> MessageTextRecord::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  return std::optional<MessageTextRecord>(std::in_place, WholeRecord{bytes});
}

MessageTextRecord MessageTextRecord::decode(const std::array<std::uint8_t, kSize>& whole) {
  return WholeRecord{whole};
}

void MessageTextRecord::encode(std::span<std::uint8_t> out) const {
  requireSize(out.size(), kSize, "MSGTXT.BBS record buffer");
  // The one counted string fills the record: its length byte at 0 and its text area from 1 to 255.
  text.encode(out, kTextAt);
}

std::array<std::uint8_t, MessageTextRecord::kSize> MessageTextRecord::encode() const {
  std::array<std::uint8_t, kSize> out{};
  encode(out);
  return out;
}

}  // namespace korva::radata
