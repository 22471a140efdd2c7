// Code page 437, the character set of the board's files and of the DOS
// screen, and its translation to and from Unicode.
//
// Two tables, as text-mode UI ports keep them:
//  - the display table gives every byte a glyph, including the control bytes
//    0x00-0x1F and 0x7F (smiley faces, arrows, the house), as the video
//    hardware draws them;
//  - the text table keeps CR, LF, TAB and 0x1A (end of file) as controls, for
//    text files that are read or written line by line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korva::platform::cp437 {

enum class Table { kDisplay, kText };

// The Unicode code point of a CP437 byte.
[[nodiscard]] char32_t toUnicode(std::uint8_t byte, Table table = Table::kDisplay);

// CP437 text as UTF-8.
[[nodiscard]] std::string toUtf8(std::string_view cp437, Table table = Table::kDisplay);

// The CP437 byte of a code point, or nothing (0 with false) when CP437 has no
// such character.  Both tables' characters are accepted: U+263A and U+0001 both
// give 0x01; U+000A gives 0x0A.
[[nodiscard]] bool fromUnicode(char32_t code, std::uint8_t& byte);

// UTF-8 text as CP437: unmappable characters and malformed sequences become
// '?'.
[[nodiscard]] std::string fromUtf8(std::string_view utf8);

// Appends the UTF-8 encoding of one code point.
void appendUtf8(std::string& out, char32_t code);

}  // namespace korva::platform::cp437
