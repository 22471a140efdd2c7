#include "korva/radata/crc.h"

#include <algorithm>
#include <array>
#include <vector>

namespace korva::radata {
namespace {

// The table of the reflected polynomial, and seven more derived from it so
// that eight bytes are taken in one step ("slicing by 8"); the result is the
// same as eight single steps.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables() {
  Tables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr Tables kTables = makeTables();
constexpr const std::array<std::uint32_t, 256>& kTable = kTables[0];

constexpr std::size_t kFileBlock = 32768;

}  // namespace

std::uint32_t crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    const std::uint32_t low =
        crc ^ (static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
          kTables[4][low >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = kTable[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t keywordCrc(std::string_view keyword) {
  std::array<std::uint8_t, 64> folded{};
  std::uint32_t crc = 0xFFFFFFFFu;
  while (!keyword.empty()) {
    const std::size_t n = std::min(keyword.size(), folded.size());
    for (std::size_t i = 0; i < n; ++i) {
      auto b = static_cast<std::uint8_t>(keyword[i]);
      folded[i] = (b >= 'a' && b <= 'z') ? static_cast<std::uint8_t>(b - 'a' + 'A') : b;
    }
    crc = crc32Update(crc, std::span(folded).first(n));
    keyword.remove_prefix(n);
  }
  return crc;
}

std::uint32_t keywordCrc(const CountedString<15>& keyword) {
  return keywordCrc(
      std::string_view(reinterpret_cast<const char*>(keyword.raw().data()) + 1, keyword.length()));
}

std::uint32_t fileCrc(platform::FileSystem& files, std::string_view path) {
  auto opened = files.open(path, {platform::Access::kReadWrite, platform::Share::kDenyNone});
  if (!opened) {
    // A file that refuses read/write (read-only on disk) is still summed.
    opened = files.open(path, {platform::Access::kRead, platform::Share::kDenyNone});
    if (!opened) return 0xFFFFFFFFu;
  }
  std::vector<std::uint8_t> block(kFileBlock);
  std::uint32_t crc = 0xFFFFFFFFu;
  for (;;) {
    const std::size_t n = opened.value()->read(block).orThrow("radata/crc:read");
    if (n == 0) break;
    crc = crc32Update(crc, std::span(block).first(n));
  }
  return ~crc;
}

}  // namespace korva::radata
