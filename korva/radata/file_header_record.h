// HDR\FDB<n>.HDR: one 194-byte record per entry of a file area's listing, in
// listing order.  A record with an empty name is a header line, a line of
// text whose text is its description.  The 20 reserved bytes at the end, and
// the bytes behind every counted string's length, are carried unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "encoding/counted_string.h"

namespace korva::radata {

struct FileHeaderRecord {
  static constexpr std::size_t kSize = 194;
  static constexpr std::size_t kKeywordCount = 5;
  // Where the fields an index record repeats or sums lie in a record.
  static constexpr std::size_t kNameAt = 0;
  static constexpr std::size_t kUploadDateAt = 57;
  static constexpr std::size_t kAttributesAt = 71;
  static constexpr std::size_t kKeywordsAt = 88;  // keyword k (0-based) at 88 + 16k
  static constexpr std::size_t kKeywordStride = 16;
  static constexpr std::size_t kDescriptionOffsetAt = 170;
  static constexpr std::size_t kReservedAt = 174;
  static constexpr std::size_t kReservedSize = 20;

  // attributes bits as the system reads them; bits 2, 4, 6 and 7 are carried.
  static constexpr std::uint8_t kMarkedForDeletion = 0x01;
  static constexpr std::uint8_t kNotListable = 0x02;
  static constexpr std::uint8_t kNotListableToo = 0x08;
  static constexpr std::uint8_t kOffline = 0x20;

  CountedString<12> name;  // file name without directory; empty: header line
  std::uint32_t size = 0;
  std::uint32_t crc32 = 0;
  CountedString<35> uploader;
  std::uint32_t uploadDate = 0;    // stamp
  std::uint32_t fileDate = 0;      // stamp
  std::uint32_t lastDownload = 0;  // stamp
  std::uint16_t timesDownloaded = 0;
  std::uint8_t attributes = 0;
  CountedString<15> password;
  std::array<CountedString<15>, kKeywordCount> keywords{};
  std::uint16_t cost = 0;
  std::uint32_t descriptionOffset = 0;  // into TXT\FDB<n>.TXT

  // The whole record as read; encode() lays the fields above over it, so the
  // reserved bytes come from here.
  std::array<std::uint8_t, kSize> raw{};

  [[nodiscard]] bool isHeaderLine() const { return name.empty(); }
  // The stamp an entry's age is counted from: the later of its file's date
  // and its upload date (an upload may carry a file date of years ago).
  [[nodiscard]] std::uint32_t ageStamp() const { return laterStamp(fileDate, uploadDate); }
  [[nodiscard]] static std::uint32_t laterStamp(std::uint32_t a, std::uint32_t b) { return a > b ? a : b; }

  // The fields an index record repeats or sums, read from an encoded
  // record without decoding the rest (for tasks that index whole areas).
  struct IndexedFields {
    CountedString<12> name;
    std::uint32_t uploadDate = 0;
    std::array<CountedString<15>, kKeywordCount> keywords{};
    std::uint32_t descriptionOffset = 0;
  };
  [[nodiscard]] static IndexedFields decodeIndexedFields(std::span<const std::uint8_t, kSize> whole);

  // Single fields of an encoded record, read or set in place (for tasks
  // that pass records through with at most their description offset
  // changed, without decoding the rest).
  using Encoded = std::span<const std::uint8_t, kSize>;
  [[nodiscard]] static CountedString<12> nameOf(Encoded bytes);
  // The same name as a view of the record's bytes (its stored length, at
  // most 12), valid while they are.
  [[nodiscard]] static std::string_view nameTextOf(Encoded bytes);
  [[nodiscard]] static bool isHeaderLineAt(Encoded bytes);
  [[nodiscard]] static std::uint8_t attributesOf(Encoded bytes);
  [[nodiscard]] static std::uint32_t descriptionOffsetOf(Encoded bytes);
  [[nodiscard]] static std::uint32_t sizeOf(Encoded bytes);
  [[nodiscard]] static std::uint32_t fileDateOf(Encoded bytes);
  [[nodiscard]] static std::uint32_t uploadDateOf(Encoded bytes);
  // ageStamp() of an encoded record.
  [[nodiscard]] static std::uint32_t ageStampOf(Encoded bytes) {
    return laterStamp(fileDateOf(bytes), uploadDateOf(bytes));
  }
  static void setDescriptionOffset(std::span<std::uint8_t, kSize> bytes, std::uint32_t offset);

  // Nothing when `bytes` is shorter than a record.
  [[nodiscard]] static std::optional<FileHeaderRecord> decode(std::span<const std::uint8_t> bytes);
  // A whole record, as encode() gives it.
  [[nodiscard]] static FileHeaderRecord decode(const std::array<std::uint8_t, kSize>& whole);
  void encode(std::span<std::uint8_t> out) const;
  [[nodiscard]] std::array<std::uint8_t, kSize> encode() const;

  friend bool operator==(const FileHeaderRecord& a, const FileHeaderRecord& b) {
    return a.encode() == b.encode();
  }
};

}  // namespace korva::radata
