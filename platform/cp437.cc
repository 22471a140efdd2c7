/*
 * Translates CP437 bytes to Unicode and back, singly and as UTF-8 strings. Towards UTF-8,
 * toUnicode picks the code point and appendUtf8 encodes it; the other way, fromUtf8 decodes and
 * validates a sequence and fromUnicode finds its byte. The reverse table is built from the same
 * glyph arrays, so both directions agree. Byte 0x00 is the exception in the display table: it
 * becomes a space and comes back as 0x20.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korva::platform::cp437 {
namespace {

// Glyphs of the bytes 0x00-0x1F as the display draws them.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHouse = 0x2302;  // 0x7F

// 0x80-0xFF.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

bool isTextControl(std::uint8_t byte) { return byte == 0x09 || byte == 0x0A || byte == 0x0D || byte == 0x1A; }

// Code point -> byte for everything above 0x7E, sorted for binary search.
struct ReverseTable {
  // Filled exactly: 31 low glyphs, the house, 128 high glyphs and the extra 0x7F entry make 161.
  // Another alias needs a larger array.
  std::array<std::pair<char32_t, std::uint8_t>, 32 + 1 + 128> entries{};
  ReverseTable() {
    std::size_t n = 0;
    // Starts at 1 because glyph 0 is a space, which must map back to 0x20.
    for (std::size_t i = 1; i < kLowGlyphs.size(); ++i)
      entries[n++] = {kLowGlyphs[i], static_cast<std::uint8_t>(i)};
    entries[n++] = {kHouse, 0x7F};
    for (std::size_t i = 0; i < kHigh.size(); ++i)
      entries[n++] = {kHigh[i], static_cast<std::uint8_t>(0x80 + i)};
    entries[n++] = {0x7F, 0x7F};
    // Pairs compare by code point first, the order the binary search in fromUnicode relies on.
    std::sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(n));
    used = n;
  }
  std::size_t used = 0;
};

const ReverseTable& reverseTable() {
  // Built and sorted once, on the first lookup that needs it; the language makes this
  // initialization thread-safe.
  static const ReverseTable table;
  return table;
}

}  // namespace

char32_t toUnicode(std::uint8_t byte, Table table) {
  if (byte < 0x20) {
    // Must come before the glyph lookup: 0x0D stays U+000D in the text table but is U+266A in the
    // display table.
    if (table == Table::kText && isTextControl(byte)) return byte;
    if (byte == 0) return table == Table::kText ? 0 : 0x0020;
    return kLowGlyphs[byte];
  }
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kHouse;
  // The array starts at byte 0x80, so 0xE1 reads index 97, U+00DF.
  return kHigh[byte - 0x80];
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    // The house, U+2302, takes this branch and becomes E2 8C 82.
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string toUtf8(std::string_view text, Table table) {
  std::string out;
  // A lower bound only, since bytes outside ASCII grow to two or three.
  out.reserve(text.size());
  for (char c : text) appendUtf8(out, toUnicode(static_cast<std::uint8_t>(c), table));
  return out;
}

bool fromUnicode(char32_t code, std::uint8_t& byte) {
  // Stops short of 0x7F, which is found through the table like the house.
  if (code < 0x7F) {
    byte = static_cast<std::uint8_t>(code);
    return true;
  }
  const auto& rt = reverseTable();
  auto end = rt.entries.begin() + static_cast<std::ptrdiff_t>(rt.used);
  // Byte 0 is the smallest second member, so the search lands on the first entry with this code
  // point, if there is one.
  auto it = std::lower_bound(rt.entries.begin(), end, std::pair<char32_t, std::uint8_t>{code, 0});
  if (it != end && it->first == code) {
    byte = it->second;
    return true;
  }
  byte = 0;
  return false;
}

std::string fromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<std::uint8_t>(utf8[i]);
    std::size_t len = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      len = 1;
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      len = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      len = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      len = 4;
      code = lead & 0x07;
    }
    // A length of 0 means the byte cannot start a sequence: a stray continuation byte, or 0xF8 and
    // above. A sequence running past the end of the text is malformed too.
    bool valid = len > 0 && i + len <= utf8.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      auto cont = static_cast<std::uint8_t>(utf8[i + k]);
      if ((cont & 0xC0) != 0x80) {
        valid = false;
        // For E2 41 42 the length becomes 1: one '?' is written, and the 41 is then read as a
        // character of its own.
        len = k;  // resume at the byte that broke the sequence
        break;
      }
      code = (code << 6) | (cont & 0x3F);
    }
    // Overlong forms and surrogates are malformed too.
    static constexpr char32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80, for example, decodes to 0, below the two-byte minimum of 0x80, and is refused.
    if (valid && (code < kMinForLength[len] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF))
      valid = false;
    if (!valid) {
      out.push_back('?');
      // Advances by at least one byte, so the loop ends on any input, and never past the end: a
      // final E2 8C gives a single '?'.
      i += len == 0 ? 1 : std::min(len, utf8.size() - i);
      continue;
    }
    std::uint8_t byte = 0;
    // A well-formed character that CP437 lacks also becomes one '?', whatever its length in bytes.
    out.push_back(fromUnicode(code, byte) ? static_cast<char>(byte) : '?');
    i += len;
  }
  return out;
}

}  // namespace korva::platform::cp437
