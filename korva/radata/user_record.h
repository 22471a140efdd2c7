// USERS.BBS: one 1016-byte record per user, record n at byte n * 1016, no
// file header.  The fields the system reads or writes are decoded; all other
// bytes are carried unchanged when a record is written back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "encoding/counted_string.h"

namespace korva::radata {

struct UserRecord {
  static constexpr std::size_t kSize = 1016;
  static constexpr std::uint8_t kCleanedMarkValue = ':';  // written by the clean-up
  // Field places that a partial write-back needs (the clean-up writes only
  // these bytes while nodes may be updating the rest of the record).
  static constexpr std::size_t kLocationAt = 36;
  static constexpr std::size_t kLocationBytes = CountedString<25>::kEncodedSize;
  static constexpr std::size_t kCleanedMarkAt = 422;

  CountedString<35> name;
  CountedString<25> location;
  CountedString<35> handle;      // only its first 35 characters are ever used
  std::uint8_t cleanedMark = 0;  // byte 422; the clean-up sets it to ':'
  std::uint16_t messagesPosted = 0;
  std::int32_t calls = 0;
  std::int32_t uploads = 0;    // number of files uploaded
  std::int32_t downloads = 0;  // number of files downloaded

  std::array<std::uint8_t, kSize> raw{};

  // Nothing when `bytes` is shorter than a record.
  [[nodiscard]] static std::optional<UserRecord> decode(std::span<const std::uint8_t> bytes);
  // A whole record, as encode() gives it.
  [[nodiscard]] static UserRecord decode(const std::array<std::uint8_t, kSize>& whole);
  void encode(std::span<std::uint8_t> out) const;
  [[nodiscard]] std::array<std::uint8_t, kSize> encode() const;

  friend bool operator==(const UserRecord& a, const UserRecord& b) { return a.encode() == b.encode(); }
};

}  // namespace korva::radata
