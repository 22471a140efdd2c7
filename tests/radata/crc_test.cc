#include "korva/radata/crc.h"

#include <gtest/gtest.h>

#include <string>

namespace korva::radata {
namespace {

TEST(KeywordCrc, IsTheRemoteAccessFormOverCapitals) {
  struct Case {
    std::string keyword;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {"ABC", 0x5C7CFCB7u},
      {"abc", 0x5C7CFCB7u},
      {"aBc", 0x5C7CFCB7u},
      {"", 0xFFFFFFFFu},
      // Longer than one 8-byte step of the table lookup.
      {"abcdefghijklmno", 0xCD83DC83u},
      {"ZIPfile-2.10", 0xB0378A2Du},
  };
  for (const auto& c : cases) EXPECT_EQ(keywordCrc(c.keyword), c.crc) << c.keyword;
}

TEST(KeywordCrc, CountedStringUsesOnlyItsCharacters) {
  CountedString<15> k("GARBAGEBEHIND");
  k.assign("abc");
  EXPECT_EQ(keywordCrc(k), 0x5C7CFCB7u);
  EXPECT_EQ(keywordCrc(CountedString<15>()), 0xFFFFFFFFu);
}

TEST(KeywordCrc, FoldsOnlyAsciiLetters) {
  // 0xE9 is not a-z: it is fed unchanged, so it differs from its capital 0x90.
  EXPECT_NE(keywordCrc("\xE9"), keywordCrc("\x90"));
  EXPECT_NE(keywordCrc("A1"), keywordCrc("A2"));
}

TEST(Crc32, StepIsTheZipTable) {
  // The standard check value of CRC-32: "123456789" -> CBF43926.
  const std::string s = "123456789";
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  EXPECT_EQ(~crc32Update(0xFFFFFFFFu, std::span(p, s.size())), 0xCBF43926u);
}

}  // namespace
}  // namespace korva::radata
