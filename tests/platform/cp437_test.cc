/*
 * Checks the conversion between CP437 bytes and Unicode in both directions. Going out, the caller
 * picks a table: kDisplay turns control bytes into glyphs, kText keeps some of them as controls.
 * Coming back there is no table to pick, so the reverse lookup has to accept both forms, and input
 * it cannot map becomes a question mark.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace korva::platform::cp437 {
namespace {

TEST(Cp437, EveryDisplayByteRoundTripsThroughUtf8) {
  // Starts at 1, so this test says nothing about byte 0 in the display table; the text table is
  // checked from 0.
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string utf8 = toUtf8(one, Table::kDisplay);
    EXPECT_EQ(fromUtf8(utf8), one) << "byte " << b;
  }
}

TEST(Cp437, EveryTextByteRoundTripsThroughUtf8) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(fromUtf8(toUtf8(one, Table::kText)), one) << "byte " << b;
  }
}

TEST(Cp437, DisplayAndTextTablesDifferOnlyInControls) {
  struct Case {
    std::uint8_t byte;
    char32_t display;
    char32_t text;
  };
  const Case cases[] = {
      {0x01, 0x263A, 0x263A}, {0x09, 0x25CB, 0x0009}, {0x0A, 0x25D9, 0x000A}, {0x0D, 0x266A, 0x000D},
      {0x1A, 0x2192, 0x001A}, {0x1B, 0x2190, 0x2190}, {0x7F, 0x2302, 0x2302}, {0x41, 0x0041, 0x0041},
      {0xB3, 0x2502, 0x2502}, {0xC9, 0x2554, 0x2554}, {0xE1, 0x00DF, 0x00DF}, {0xFF, 0x00A0, 0x00A0},
      {0x80, 0x00C7, 0x00C7}, {0x9E, 0x20A7, 0x20A7}, {0xDB, 0x2588, 0x2588}, {0xFE, 0x25A0, 0x25A0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toUnicode(c.byte, Table::kDisplay), c.display) << int(c.byte);
    EXPECT_EQ(toUnicode(c.byte, Table::kText), c.text) << int(c.byte);
  }
}

TEST(Cp437, Utf8EncodingOfBoxDrawing) {
  // "╔═╗" is C9 CD BB in CP437.
  EXPECT_EQ(toUtf8("\xC9\xCD\xBB"), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97");
  EXPECT_EQ(fromUtf8("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"), "\xC9\xCD\xBB");
}

// A bad sequence gives one question mark for all the bytes it takes up: the three surrogate bytes
// yield a single "?". A byte that does not continue the sequence is decoded afresh, so C3 followed
// by x gives "?x".
TEST(Cp437, UnmappableAndMalformedInputBecomesQuestionMark) {
  struct Case {
    const char* utf8;
    const char* cp437;
  };
  const Case cases[] = {
      {"\xE2\x82\xAC", "?"},          // euro sign: not in CP437
      {"a\xF0\x9F\x98\x80z", "a?z"},  // emoji
      {"\xC3", "?"},                  // truncated sequence
      {"\xC3x", "?x"},                // broken continuation keeps the next byte
      {"\xC0\xAF", "?"},              // overlong '/'
      {"\xED\xA0\x80", "?"},          // surrogate
      {"\xFF", "?"},                  // never a lead byte
      {"caf\xC3\xA9", "caf\x82"},     // é
  };
  for (const auto& c : cases) EXPECT_EQ(fromUtf8(c.utf8), c.cp437) << c.utf8;
}

TEST(Cp437, ReverseLookupReportsMissingCharacters) {
  std::uint8_t byte = 1;
  EXPECT_FALSE(fromUnicode(0x20AC, byte));
  EXPECT_TRUE(fromUnicode(0x263A, byte));
  EXPECT_EQ(byte, 0x01);
  // Byte 0x0A is reached from the plain line feed as well as from its display glyph U+25D9.
  EXPECT_TRUE(fromUnicode(0x000A, byte));
  EXPECT_EQ(byte, 0x0A);
}

TEST(Cp437, ArbitraryBytesNeverGrowOrBreakTheDecoder) {
  // The fixed seed repeats the same inputs on each run, so a failing round can be reproduced.
  std::mt19937 random(437);
  for (int round = 0; round < 2000; ++round) {
    std::string input(random() % 24, '\0');
    for (char& c : input) c = static_cast<char>(random());
    std::string cp = fromUtf8(input);
    EXPECT_LE(cp.size(), input.size());
    // Whatever came out is CP437 again and survives another round trip.
    EXPECT_EQ(fromUtf8(toUtf8(cp, Table::kText)), cp);
  }
}

}  // namespace
}  // namespace korva::platform::cp437
