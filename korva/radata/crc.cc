#include "korva/radata/crc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace korva::radata {
namespace {

// The table of the reflected polynomial, and seven more derived from it so
// that eight bytes are taken in one step ("slicing by 8"); the result is the
// same as eight single steps.
template <std::size_t Count>
using Tables = std::array<std::array<std::uint32_t, 256>, Count>;

// Table k gives the register after a byte followed by k zero bytes, fed
// into a zero register.
template <std::size_t Count>
constexpr Tables<Count> makeTables() {
  Tables<Count> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (std::size_t k = 1; k < Count; ++k)
    for (std::uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr Tables<8> kTables = makeTables<8>();
constexpr const std::array<std::uint32_t, 256>& kTable = kTables[0];

constexpr std::uint8_t capital(std::uint8_t b) {
  return (b >= 'a' && b <= 'z') ? static_cast<std::uint8_t>(b - 'a' + 'A') : b;
}

// A keyword of a header record holds at most 15 characters.  The checksum
// is linear in the register and the bytes, so the register fed a keyword K
// of n characters from FFFFFFFF is the one fed K from zero, xor the one fed
// n zero bytes from FFFFFFFF.  Zero bytes fed into a zero register leave it
// zero, so K can be laid behind 16 - n zero bytes into one block of 16, and
// the block summed with one independent look-up per byte: character j of K
// at place 16 - n + j goes through the table of n - 1 - j following zero
// bytes.  The tables fold a-z to capitals as they look up.  Fifteen tables
// of zeros lie before them, so that the characters behind the keyword's
// length look up zeros: the sum has neither branches nor masks.
constexpr std::size_t kKeywordBlock = 16;
constexpr std::size_t kZeroTables = kKeywordBlock - 1;

// One flat array, table k at 256 * k.
using KeywordTables = std::array<std::uint32_t, 256 * (kZeroTables + kKeywordBlock)>;

constexpr KeywordTables makeKeywordTables() {
  const auto plain = makeTables<kKeywordBlock>();
  KeywordTables t{};
  for (std::size_t k = 0; k < kKeywordBlock; ++k)
    for (std::uint32_t i = 0; i < 256; ++i)
      t[256 * (kZeroTables + k) + i] = plain[k][capital(static_cast<std::uint8_t>(i))];
  return t;
}

constexpr std::array<std::uint32_t, kKeywordBlock> makeZeroRuns() {
  std::array<std::uint32_t, kKeywordBlock> runs{};
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t n = 0; n < kKeywordBlock; ++n) {
    runs[n] = c;
    c = kTable[c & 0xFF] ^ (c >> 8);
  }
  return runs;
}

constexpr KeywordTables kKeywordTables = makeKeywordTables();
constexpr std::array<std::uint32_t, kKeywordBlock> kZeroRuns = makeZeroRuns();  // n zero bytes from FFFFFFFF

// The keyword checksum of the first n (at most 15) of the 15 characters at
// `characters`.
std::uint32_t shortKeywordCrc(const std::uint8_t* characters, std::size_t n) {
  std::uint32_t crc = kZeroRuns[n];
  // Table n - 1 - j for character j.
  const std::size_t first = 256 * (kZeroTables + n - 1);
#pragma GCC unroll 15
  for (std::size_t j = 0; j < kKeywordBlock - 1; ++j) crc ^= kKeywordTables[first - 256 * j + characters[j]];
  return crc;
}

constexpr std::size_t kFileBlock = 32768;

// kKeyMasks[k]: FF in the first k bytes of a keyword field, zero behind.
constexpr std::array<std::array<std::uint8_t, 16>, 17> makeKeyMasks() {
  std::array<std::array<std::uint8_t, 16>, 17> masks{};
  for (std::size_t k = 0; k <= 16; ++k)
    for (std::size_t i = 0; i < k; ++i) masks[k][i] = 0xFF;
  return masks;
}
constexpr auto kKeyMasks = makeKeyMasks();

}  // namespace

namespace {

std::uint32_t crc32ByTables(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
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

#if defined(__x86_64__)
// On processors with carry-less multiplication a long run of bytes is
// folded 64 bytes at a time into four 128-bit lanes, each multiplied by
// x^512 mod P (and then x^128 mod P to fold the lanes into one), with the
// polynomials bit-reflected as the table's register is.  What is left is a
// 128-bit value that leaves the same register as the bytes it stands for,
// fed to the tables from a zero register; the register the run started
// with goes into its first four bytes.  The same results as the tables,
// several times as fast (a log of tens of megabytes is summed whole).
constexpr std::size_t kFoldBlock = 64;

__attribute__((target("pclmul,sse4.1"))) __m128i foldLane(__m128i lane, __m128i by) {
  return _mm_xor_si128(_mm_clmulepi64_si128(lane, by, 0x00), _mm_clmulepi64_si128(lane, by, 0x11));
}

__attribute__((target("pclmul,sse4.1"))) __m128i loadLane(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("pclmul,sse4.1"))) std::uint32_t crc32ByFolding(std::uint32_t crc,
                                                                      const std::uint8_t* p, std::size_t n) {
  __m128i lanes[4] = {loadLane(p), loadLane(p + 16), loadLane(p + 32), loadLane(p + 48)};
  lanes[0] = _mm_xor_si128(lanes[0], _mm_cvtsi32_si128(static_cast<int>(crc)));
  p += kFoldBlock;
  n -= kFoldBlock;
  const __m128i by512 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
  for (; n >= kFoldBlock; n -= kFoldBlock, p += kFoldBlock)
    for (int k = 0; k < 4; ++k) lanes[k] = _mm_xor_si128(foldLane(lanes[k], by512), loadLane(p + 16 * k));
  const __m128i by128 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
  __m128i folded = lanes[0];
  for (int k = 1; k < 4; ++k) folded = _mm_xor_si128(foldLane(folded, by128), lanes[k]);
  for (; n >= 16; n -= 16, p += 16) folded = _mm_xor_si128(foldLane(folded, by128), loadLane(p));
  std::array<std::uint8_t, 16> rest{};
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest.data()), folded);
  return crc32ByTables(crc32ByTables(0, rest.data(), rest.size()), p, n);
}

bool canFold() {
  static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return supported;
}
#endif

}  // namespace

std::uint32_t crc32Update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
#if defined(__x86_64__)
  if (bytes.size() >= 4 * kFoldBlock && canFold()) return crc32ByFolding(crc, bytes.data(), bytes.size());
#endif
  return crc32ByTables(crc, bytes.data(), bytes.size());
}

std::uint32_t keywordCrc(std::string_view keyword) {
  if (keyword.size() < kKeywordBlock) {
    std::array<std::uint8_t, kKeywordBlock - 1> characters{};
    std::copy(keyword.begin(), keyword.end(), characters.begin());
    return shortKeywordCrc(characters.data(), keyword.size());
  }
  std::array<std::uint8_t, 64> folded{};
  std::uint32_t crc = 0xFFFFFFFFu;
  while (!keyword.empty()) {
    const std::size_t n = std::min(keyword.size(), folded.size());
    for (std::size_t i = 0; i < n; ++i) {
      auto b = static_cast<std::uint8_t>(keyword[i]);
      folded[i] = capital(b);
    }
    crc = crc32Update(crc, std::span(folded).first(n));
    keyword.remove_prefix(n);
  }
  return crc;
}

std::uint32_t keywordCrc(const CountedString<15>& keyword) {
  return shortKeywordCrc(keyword.raw().data() + 1, keyword.length());
}

std::uint32_t keywordCrc(std::span<const std::uint8_t, CountedString<15>::kEncodedSize> field) {
  // Most records leave most of their five keywords empty.
  if (field[0] == 0) return 0xFFFFFFFFu;
  return shortKeywordCrc(field.data() + 1, std::min<std::size_t>(field[0], CountedString<15>::kCapacity));
}

std::uint32_t KeywordCrcCache::crcOf(std::span<const std::uint8_t, CountedString<15>::kEncodedSize> field) {
  const std::size_t n = std::min<std::size_t>(field[0], CountedString<15>::kCapacity);
  // The length byte and the n characters as they lie, the bytes behind
  // them zero, as two words.
  const auto& mask = kKeyMasks[n + 1];
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::uint64_t firstMask = 0;
  std::uint64_t secondMask = 0;
  std::memcpy(&first, field.data(), 8);
  std::memcpy(&second, field.data() + 8, 8);
  std::memcpy(&firstMask, mask.data(), 8);
  std::memcpy(&secondMask, mask.data() + 8, 8);
  first &= firstMask;
  second &= secondMask;
  const std::uint64_t hash = first * 0x9E3779B97F4A7C15u ^ second * 0xC2B2AE3D27D4EB4Fu;
  Slot& slot = slots_[hash >> (64 - kSlotBits)];
  if (slot.first != first || slot.second != second) {
    slot.first = first;
    slot.second = second;
    slot.crc = shortKeywordCrc(field.data() + 1, n);
  }
  return slot.crc;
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
