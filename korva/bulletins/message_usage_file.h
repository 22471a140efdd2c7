// KORVA.MSG in the system directory: MSGACT's running statistics of message
// base use, kept from run to run until the sysop deletes the file.  Exactly
// 2102 bytes: a header of 102 bytes, then 200 area records of 10 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "encoding/counted_string.h"

namespace korva::bulletins {

inline constexpr std::size_t kMessageAreas = 200;

struct MessageUsageArea {
  std::uint16_t area = 0;  // the area number, 1 to 200, of the record's place
  std::int32_t reads = 0;
  std::int32_t posts = 0;
};

struct MessageUsageFile {
  static constexpr std::size_t kHeaderSize = 102;
  static constexpr std::size_t kAreaSize = 10;
  static constexpr std::size_t kSize = kHeaderSize + kMessageAreas * kAreaSize;

  CountedString<8> began;               // date the statistics began, MM-DD-YY
  std::int32_t countedOccurrences = 0;  // pattern occurrences of the current log already counted
  CountedString<80> logFirstLine;       // first line of the current log, cut to 80
  std::int32_t offlineDownloads = 0;
  std::int32_t offlineUploads = 0;
  std::array<MessageUsageArea, kMessageAreas> areas{};

  // New statistics: the areas numbered 1 to 200, every count 0.
  [[nodiscard]] static MessageUsageFile fresh();

  // Nothing when `bytes` is shorter than a record.
  [[nodiscard]] static std::optional<MessageUsageFile> decode(std::span<const std::uint8_t> bytes);
  // A whole record, as encode() gives it.
  [[nodiscard]] static MessageUsageFile decode(const std::array<std::uint8_t, kSize>& whole);
  [[nodiscard]] std::array<std::uint8_t, kSize> encode() const;
};

// Adds to a count that stops at 2147483647 instead of wrapping.
inline void addCapped(std::int32_t& count, std::int64_t amount) {
  constexpr std::int64_t kMax = 2147483647;
  const std::int64_t sum = static_cast<std::int64_t>(count) + amount;
  count = static_cast<std::int32_t>(sum > kMax ? kMax : sum < 0 ? 0 : sum);
}

}  // namespace korva::bulletins
