// MESSAGES.RA: RemoteAccess's message area definitions, one 224-byte record
// per message area (record b - 1 describes area b).  The system reads the
// area's name and type; every other byte is kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "encoding/counted_string.h"

namespace korva::radata {

struct MessageAreaRecord {
  static constexpr std::size_t kSize = 224;
  CountedString<40> name;
  std::uint8_t areaType = 0;  // 2: a posted message gets attribute 64, else 72

  std::array<std::uint8_t, kSize> raw{};

  // Nothing when `bytes` is shorter than a record.
  [[nodiscard]] static std::optional<MessageAreaRecord> decode(std::span<const std::uint8_t> bytes);
  // A whole record, as encode() gives it.
  [[nodiscard]] static MessageAreaRecord decode(const std::array<std::uint8_t, kSize>& whole);
  void encode(std::span<std::uint8_t> out) const;
  [[nodiscard]] std::array<std::uint8_t, kSize> encode() const;

  friend bool operator==(const MessageAreaRecord& a, const MessageAreaRecord& b) {
    return a.encode() == b.encode();
  }
};

}  // namespace korva::radata
