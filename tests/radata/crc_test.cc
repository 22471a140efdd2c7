#include "korva/radata/crc.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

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

// The keyword checksum one bit at a time, as a reference for the table forms.
std::uint32_t bitwiseKeywordCrc(std::string_view keyword) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char ch : keyword) {
    auto b = static_cast<std::uint8_t>(ch);
    if (b >= 'a' && b <= 'z') b = static_cast<std::uint8_t>(b - 32);
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc;
}

TEST(KeywordCrc, EveryLengthAndByteAgreesWithTheBitwiseForm) {
  std::mt19937 random(15);
  for (std::size_t length = 0; length <= 80; ++length) {
    for (int trial = 0; trial < 64; ++trial) {
      std::string keyword(length, '\0');
      for (char& c : keyword) c = static_cast<char>(random() & 0xFF);
      const std::uint32_t expected = bitwiseKeywordCrc(keyword);
      EXPECT_EQ(keywordCrc(keyword), expected) << "length " << length;
      if (length <= 15) {
        // As a counted string, with other bytes behind its length.
        CountedString<15> counted(std::string(15, static_cast<char>(random() & 0xFF)));
        counted.assign(keyword);
        EXPECT_EQ(keywordCrc(counted), expected) << "length " << length;
      }
    }
  }
  // Every byte value alone and at the end of a full keyword, where the
  // letters fold.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(keywordCrc(one), bitwiseKeywordCrc(one)) << b;
    const std::string full = "abcdefghijklmn" + one;
    EXPECT_EQ(keywordCrc(CountedString<15>(full)), bitwiseKeywordCrc(full)) << b;
  }
}

TEST(KeywordCrc, DamagedLengthReadsTheWholeField) {
  // A length byte above 15 is taken as 15: the characters in the field.
  std::array<std::uint8_t, 16> field{};
  field[0] = 200;
  for (std::size_t i = 1; i < field.size(); ++i) field[i] = static_cast<std::uint8_t>('a' + i);
  const auto counted = CountedString<15>::decode(field, 0);
  EXPECT_EQ(keywordCrc(counted), bitwiseKeywordCrc("bcdefghijklmnop"));
}

TEST(KeywordCrcCache, GivesTheSumOfEveryFieldMetAgainOrNot) {
  // Few keywords met again and again with other bytes behind their
  // lengths (and damaged lengths), among more keywords than the cache has
  // slots, so that slots are taken over.
  std::mt19937 random(16);
  KeywordCrcCache cache;
  std::vector<std::string> common;
  for (int i = 0; i < 40; ++i) common.push_back(std::string(random() % 16, static_cast<char>('a' + i % 26)));
  // Keywords that differ in their last character only, at the lengths
  // around the two words of a key.
  for (std::size_t length : {1, 7, 8, 9, 15})
    for (char last : {'x', 'y', 'z'}) common.push_back(std::string(length - 1, 'k') + last);
  for (int trial = 0; trial < 60000; ++trial) {
    std::array<std::uint8_t, 16> field{};
    for (auto& b : field) b = static_cast<std::uint8_t>(random());
    if (trial % 2 == 0) {
      const std::string& keyword = common[random() % common.size()];
      field[0] = static_cast<std::uint8_t>(keyword.size());
      std::copy(keyword.begin(), keyword.end(), field.begin() + 1);
    } else if (trial % 5 == 1) {
      field[0] = static_cast<std::uint8_t>(random() % 16);
    }
    const std::size_t n = std::min<std::size_t>(field[0], 15);
    const std::string text(reinterpret_cast<const char*>(field.data()) + 1, n);
    ASSERT_EQ(cache.crcOf(field), bitwiseKeywordCrc(text)) << trial;
    ASSERT_EQ(keywordCrc(std::span<const std::uint8_t, 16>(field)), bitwiseKeywordCrc(text)) << trial;
  }
}

TEST(Crc32, StepIsTheZipTable) {
  // The standard check value of CRC-32: "123456789" -> CBF43926.
  const std::string s = "123456789";
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  EXPECT_EQ(~crc32Update(0xFFFFFFFFu, std::span(p, s.size())), 0xCBF43926u);
}

// Long runs are summed by a faster method on some processors: every length
// about its thresholds, at every alignment and from any register, gives
// the register of one byte at a time.
TEST(Crc32, LongRunsGiveTheRegisterOfSingleSteps) {
  std::mt19937 random(27);
  std::vector<std::uint8_t> bytes(3000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  auto bitwise = [](std::uint32_t crc, std::span<const std::uint8_t> run) {
    for (const std::uint8_t b : run) {
      crc ^= b;
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc;
  };
  for (const std::uint32_t start : {0xFFFFFFFFu, 0u, 0x12345678u})
    for (std::size_t offset = 0; offset < 16; offset += 5)
      for (std::size_t length = 0; length + offset <= bytes.size(); length += length < 300 ? 1 : 97) {
        const auto run = std::span<const std::uint8_t>(bytes).subspan(offset, length);
        ASSERT_EQ(crc32Update(start, run), bitwise(start, run)) << start << " " << offset << " " << length;
      }
  // A megabyte of one byte value, as a log's blanks come.
  const std::vector<std::uint8_t> same(1 << 20, ' ');
  EXPECT_EQ(crc32Update(0xFFFFFFFFu, same), bitwise(0xFFFFFFFFu, same));
}

}  // namespace
}  // namespace korva::radata
