// Text routines shared by korva, korvacfg and korvaupg.  Texts are 8-bit
// code page 437 bytes; every routine returns a new text and leaves its input
// alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

// The letters a to z become A to Z; every other byte stays (no locale).
[[nodiscard]] std::string upperCase(std::string_view s);
// Remove every leading / trailing character c.
[[nodiscard]] std::string trimLeft(std::string_view s, char c = ' ');
[[nodiscard]] std::string trimRight(std::string_view s, char c = ' ');
// Exactly w characters: s followed (padRight) or preceded (padLeft) by as
// many c as needed; a longer s is cut to its first w characters in both.
[[nodiscard]] std::string padRight(std::string_view s, char c, std::size_t w);
[[nodiscard]] std::string padLeft(std::string_view s, char c, std::size_t w);
// n copies of c.
[[nodiscard]] std::string repeatChar(char c, std::size_t n);
// A text of fewer than 70 characters gets (75 - length) / 2 blanks in front;
// a longer one stays as it is.
[[nodiscard]] std::string centreText(std::string_view s);
// A one-character text gets a "0" in front; other texts stay.
[[nodiscard]] std::string twoDigits(std::string_view s);
// Decimal number in two digits at least ("7" -> "07").
[[nodiscard]] std::string twoDigits(unsigned value);
// Set / test bit n (0 = least significant) of byte b.
[[nodiscard]] constexpr std::uint8_t setBit(std::uint8_t b, unsigned n) {
  return static_cast<std::uint8_t>(b | (1u << (n & 7u)));
}
[[nodiscard]] constexpr bool testBit(std::uint8_t b, unsigned n) { return ((b >> (n & 7u)) & 1u) != 0; }

// The path with the extension of its last component replaced by
// newExtension (given with its dot, ".NEW"): the last component is cut at
// its first "." and newExtension appended; a last component without a dot
// gets newExtension appended.  Dots in directory names are left alone:
//   "C:\RA.DIR\KORVA.CFG", ".NEW" -> "C:\RA.DIR\KORVA.NEW"
//   "/home/sysop/.dosemu/korva", ".NEW" -> "/home/sysop/.dosemu/korva.NEW"
// Both "\" and "/" (and a drive's ":") end a directory part; a dot that
// begins the last component is part of the name.
[[nodiscard]] std::string replaceExtension(std::string_view path, std::string_view newExtension);

}  // namespace korva
