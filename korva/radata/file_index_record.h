// IDX\FDB<n>.IDX: one 41-byte record per header record, in the same order,
// repeating the header's name, upload date and description offset beside the
// five keyword checksums.  Every byte belongs to a field; the bytes behind
// the name's length are kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "encoding/counted_string.h"

namespace korva::radata {

struct FileIndexRecord {
  static constexpr std::size_t kSize = 41;
  static constexpr std::size_t kKeywordCount = 5;
  static constexpr std::size_t kNameAt = 0;
  static constexpr std::size_t kUploadDateAt = 13;
  static constexpr std::size_t kKeywordCrcsAt = 17;  // checksum k (0-based) at 17 + 4k
  static constexpr std::size_t kDescriptionOffsetAt = 37;

  CountedString<12> name;
  std::uint32_t uploadDate = 0;  // stamp
  std::array<std::uint32_t, kKeywordCount> keywordCrcs{};
  std::uint32_t descriptionOffset = 0;

  // Nothing when `bytes` is shorter than a record.
  [[nodiscard]] static std::optional<FileIndexRecord> decode(std::span<const std::uint8_t> bytes);
  // A whole record, as encode() gives it.
  [[nodiscard]] static FileIndexRecord decode(const std::array<std::uint8_t, kSize>& whole);
  void encode(std::span<std::uint8_t> out) const;
  [[nodiscard]] std::array<std::uint8_t, kSize> encode() const;

  friend bool operator==(const FileIndexRecord& a, const FileIndexRecord& b) {
    return a.encode() == b.encode();
  }
};

}  // namespace korva::radata
