// The two checksums of the file database, both on the CRC-32 table of the
// reflected polynomial EDB88320.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "encoding/counted_string.h"
#include "platform/file_system.h"

namespace korva::radata {

// One CRC-32 step over bytes: crc := table[(crc xor b) and FF] xor (crc shr 8).
// No initial value or final complement is applied here.
[[nodiscard]] std::uint32_t crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// The keyword checksum that RemoteAccess keeps in IDX records and searches
// by: the register starts at FFFFFFFF, the keyword's characters are fed in
// capitals (a-z only are folded), and the register is kept without a final
// complement.  An empty keyword gives FFFFFFFF; ABC and abc give 5C7CFCB7.
[[nodiscard]] std::uint32_t keywordCrc(std::string_view keyword);
[[nodiscard]] std::uint32_t keywordCrc(const CountedString<15>& keyword);
// The same of a keyword as a record stores it: its length byte, then 15
// characters.
[[nodiscard]] std::uint32_t keywordCrc(std::span<const std::uint8_t, CountedString<15>::kEncodedSize> field);

// The keyword checksums of the keywords met so far, for a task that sums
// every keyword of an area: a board's records repeat far fewer distinct
// keywords than they hold (most are empty), and a keyword found here costs
// one look-up instead of a sum.  The same results as keywordCrc(field).
class KeywordCrcCache {
 public:
  [[nodiscard]] std::uint32_t crcOf(std::span<const std::uint8_t, CountedString<15>::kEncodedSize> field);

 private:
  // A keyword as its length byte and characters, the bytes behind them
  // zero, with its checksum.  Every slot starts with the empty keyword.
  struct Slot {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::uint32_t crc = 0xFFFFFFFFu;
  };
  static constexpr std::size_t kSlotBits = 10;
  std::array<Slot, std::size_t{1} << kSlotBits> slots_{};
};

// The standard CRC-32 of a file's content (register FFFFFFFF, final
// complement), read in 32768-byte blocks through a deny-none open.  A file
// that cannot be opened gives FFFFFFFF; a read error is fatal.
[[nodiscard]] std::uint32_t fileCrc(platform::FileSystem& files, std::string_view path);

}  // namespace korva::radata
