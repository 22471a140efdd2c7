// The records of RemoteAccess's Hudson message base, five files of
// fixed-size records without a file header in the message base directory:
//
//   MSGINFO.BBS   one 406-byte record: the base's counters
//   MSGIDX.BBS    3 bytes per message: number and area
//   MSGTOIDX.BBS  36 bytes per message: the addressee's name
//   MSGHDR.BBS    187 bytes per message: the header
//   MSGTXT.BBS    256 bytes per text record: a counted string of 255
//
// Record n of MSGIDX.BBS, MSGTOIDX.BBS and MSGHDR.BBS describe the same
// message; a header names its text by the first record and the number of
// records in MSGTXT.BBS.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "encoding/counted_string.h"

namespace korva::radata {

inline constexpr std::size_t kHudsonAreas = 200;

struct MessageInfoRecord {
  static constexpr std::size_t kSize = 406;

  std::uint16_t lowMessage = 0;     // offset 0; the system carries it unchanged
  std::uint16_t highMessage = 0;    // offset 2: the highest message number given
  std::uint16_t totalMessages = 0;  // offset 4: the number of messages in the base
  // areaMessages[b - 1]: the number of messages in area b (1 to 200).
  std::array<std::uint16_t, kHudsonAreas> areaMessages{};

  // Nothing when `bytes` is shorter than a record.
  [[nodiscard]] static std::optional<MessageInfoRecord> decode(std::span<const std::uint8_t> bytes);
  // A whole record, as encode() gives it.
  [[nodiscard]] static MessageInfoRecord decode(const std::array<std::uint8_t, kSize>& whole);
  void encode(std::span<std::uint8_t> out) const;
  [[nodiscard]] std::array<std::uint8_t, kSize> encode() const;

  friend bool operator==(const MessageInfoRecord& a, const MessageInfoRecord& b) {
    return a.encode() == b.encode();
  }
};

struct MessageIndexRecord {
  static constexpr std::size_t kSize = 3;

  std::uint16_t number = 0;
  std::uint8_t area = 0;

  // Nothing when `bytes` is shorter than a record.
  [[nodiscard]] static std::optional<MessageIndexRecord> decode(std::span<const std::uint8_t> bytes);
  // A whole record, as encode() gives it.
  [[nodiscard]] static MessageIndexRecord decode(const std::array<std::uint8_t, kSize>& whole);
  void encode(std::span<std::uint8_t> out) const;
  [[nodiscard]] std::array<std::uint8_t, kSize> encode() const;

  friend bool operator==(const MessageIndexRecord& a, const MessageIndexRecord& b) {
    return a.encode() == b.encode();
  }
};

struct MessageToIndexRecord {
  static constexpr std::size_t kSize = 36;

  CountedString<35> to;

  // Nothing when `bytes` is shorter than a record.
  [[nodiscard]] static std::optional<MessageToIndexRecord> decode(std::span<const std::uint8_t> bytes);
  // A whole record, as encode() gives it.
  [[nodiscard]] static MessageToIndexRecord decode(const std::array<std::uint8_t, kSize>& whole);
  void encode(std::span<std::uint8_t> out) const;
  [[nodiscard]] std::array<std::uint8_t, kSize> encode() const;

  friend bool operator==(const MessageToIndexRecord& a, const MessageToIndexRecord& b) {
    return a.encode() == b.encode();
  }
};

struct MessageHeaderRecord {
  static constexpr std::size_t kSize = 187;
  static constexpr std::size_t kNetworkBytes = 12;
  // Attributes of a posted message: a local message, private unless the
  // area is of type 2.
  static constexpr std::uint8_t kPostedAttribute = 72;
  static constexpr std::uint8_t kPostedAttributeAreaType2 = 64;

  std::uint16_t number = 0;
  std::uint16_t previousReply = 0;
  std::uint16_t nextReply = 0;
  std::uint16_t timesRead = 0;
  std::uint16_t firstTextRecord = 0;  // record number in MSGTXT.BBS
  std::uint16_t textRecords = 0;
  // Offsets 12 to 23: net and node addresses, zones and cost of netmail.
  std::array<std::uint8_t, kNetworkBytes> network{};
  std::uint8_t attribute = 0;
  std::uint8_t networkAttribute = 0;
  std::uint8_t area = 0;
  CountedString<5> time;  // "HH:MM"
  CountedString<8> date;  // "MM-DD-YY"
  CountedString<35> to;
  CountedString<35> from;
  CountedString<72> subject;

  // Nothing when `bytes` is shorter than a record.
  [[nodiscard]] static std::optional<MessageHeaderRecord> decode(std::span<const std::uint8_t> bytes);
  // A whole record, as encode() gives it.
  [[nodiscard]] static MessageHeaderRecord decode(const std::array<std::uint8_t, kSize>& whole);
  void encode(std::span<std::uint8_t> out) const;
  [[nodiscard]] std::array<std::uint8_t, kSize> encode() const;

  friend bool operator==(const MessageHeaderRecord& a, const MessageHeaderRecord& b) {
    return a.encode() == b.encode();
  }
};

struct MessageTextRecord {
  static constexpr std::size_t kSize = 256;

  CountedString<255> text;  // the length byte of a posted record is always 255

  // Nothing when `bytes` is shorter than a record.
  [[nodiscard]] static std::optional<MessageTextRecord> decode(std::span<const std::uint8_t> bytes);
  // A whole record, as encode() gives it.
  [[nodiscard]] static MessageTextRecord decode(const std::array<std::uint8_t, kSize>& whole);
  void encode(std::span<std::uint8_t> out) const;
  [[nodiscard]] std::array<std::uint8_t, kSize> encode() const;

  friend bool operator==(const MessageTextRecord& a, const MessageTextRecord& b) {
    return a.encode() == b.encode();
  }
};

}  // namespace korva::radata
