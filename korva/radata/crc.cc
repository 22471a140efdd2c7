#include "korva/radata/crc.h"

#include <array>
#include <vector>

namespace korva::radata {
namespace {

constexpr std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();
constexpr std::size_t kFileBlock = 32768;

}  // namespace

std::uint32_t crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t keywordCrc(std::string_view keyword) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char ch : keyword) {
    auto b = static_cast<std::uint8_t>(ch);
    if (b >= 'a' && b <= 'z') b = static_cast<std::uint8_t>(b - 'a' + 'A');
    crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  }
  return crc;
}

std::uint32_t keywordCrc(const CountedString<15>& keyword) { return keywordCrc(keyword.text()); }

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
