/*
 * Holds FileHeaderRecord to its 194-byte layout and FileIndexRecord to its 41-byte layout. One
 * sample header with a different value in each field feeds both the offset test and the round
 * trip, so a swapped field or byte order shows up. Random bytes then check two further rules:
 * accessors that read a single field from the encoded bytes agree with a full decode, and encoding
 * a decoded record gives back every byte, including reserved ones and those behind short strings.
 */
#include "korva/radata/file_header_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "korva/radata/file_index_record.h"

namespace korva::radata {
namespace {

std::uint32_t le32(const std::array<std::uint8_t, 194>& b, std::size_t at) {
  // The lower three bytes fit in an int after shifting, but a top byte of 0x80 or more shifted by
  // 24 would reach the sign bit, so that one is widened to unsigned first. 0xDEADBEEF at 17 is
  // such a case.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

FileHeaderRecord sampleHeader() {
  FileHeaderRecord h;
  h.name.assign("PKZ204G.EXE");
  h.size = 0x01020304;
  h.crc32 = 0xDEADBEEF;
  h.uploader.assign("Jon Sysop");
  h.uploadDate = 0x2A3B4C5D;
  h.fileDate = 0x11223344;
  h.lastDownload = 0x55667788;
  h.timesDownloaded = 0xABCD;
  // The offset test expects 0x24 at byte 71, so kOffline contributes 0x20 and the plain 0x04 must
  // survive beside it.
  h.attributes = FileHeaderRecord::kOffline | 0x04;
  h.password.assign("SECRET");
  for (int k = 0; k < 5; ++k) h.keywords[k].assign("KEY" + std::to_string(k + 1));
  h.cost = 0x0102;
  h.descriptionOffset = 0x00A1B2C3;
  return h;
}

TEST(FileHeaderRecordTest, FieldsLandAtTheirOffsets) {
  const auto b = sampleHeader().encode();
  ASSERT_EQ(b.size(), 194u);
  EXPECT_EQ(b[0], 11);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 12), "PKZ204G.EXE");
  EXPECT_EQ(le32(b, 13), 0x01020304u);
  EXPECT_EQ(b[13], 0x04);  // little-endian
  EXPECT_EQ(le32(b, 17), 0xDEADBEEFu);
  EXPECT_EQ(b[21], 9);
  EXPECT_EQ(std::string(b.begin() + 22, b.begin() + 31), "Jon Sysop");
  EXPECT_EQ(le32(b, 57), 0x2A3B4C5Du);
  EXPECT_EQ(le32(b, 61), 0x11223344u);
  EXPECT_EQ(le32(b, 65), 0x55667788u);
  EXPECT_EQ(b[69], 0xCD);
  EXPECT_EQ(b[70], 0xAB);
  EXPECT_EQ(b[71], 0x24);
  EXPECT_EQ(b[72], 6);
  EXPECT_EQ(std::string(b.begin() + 73, b.begin() + 79), "SECRET");
  for (int k = 0; k < 5; ++k) {
    // Each keyword takes 16 bytes, a length byte and room for 15 characters. The fifth starts at
    // 88 + 64 = 152 and ends at 167, just before the cost at 168.
    const std::size_t at = 88 + 16 * k;
    EXPECT_EQ(b[at], 4) << k;
    EXPECT_EQ(std::string(b.begin() + at + 1, b.begin() + at + 5), "KEY" + std::to_string(k + 1));
  }
  EXPECT_EQ(b[168], 0x02);
  EXPECT_EQ(b[169], 0x01);
  EXPECT_EQ(le32(b, 170), 0x00A1B2C3u);
  // A record built from scratch must write zeros into the 20 bytes behind the description offset,
  // not leftovers.
  for (std::size_t i = 174; i < 194; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST(FileHeaderRecordTest, RoundTripsAndKnowsHeaderLines) {
  const FileHeaderRecord h = sampleHeader();
  const FileHeaderRecord back = FileHeaderRecord::decode(h.encode());
  EXPECT_EQ(back, h);
  EXPECT_EQ(back.name.text(), "PKZ204G.EXE");
  EXPECT_EQ(back.size, 0x01020304u);
  EXPECT_EQ(back.timesDownloaded, 0xABCD);
  EXPECT_EQ(back.keywords[4].text(), "KEY5");
  EXPECT_EQ(back.descriptionOffset, 0x00A1B2C3u);
  EXPECT_FALSE(back.isHeaderLine());
  FileHeaderRecord line;
  line.descriptionOffset = 40;
  // Only the empty name makes a header line; the description offset of 40 does not change that.
  EXPECT_TRUE(FileHeaderRecord::decode(line.encode()).isHeaderLine());
}

TEST(FileHeaderRecordTest, SingleFieldsReadInPlaceAreTheDecodedOnes) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    std::array<std::uint8_t, 194> bytes{};
    // Most random length bytes exceed the 12 characters a name can hold, so nameOf has to treat a
    // damaged length just as decode does.
    for (auto& x : bytes) x = static_cast<std::uint8_t>(rng());
    // Chance would give a zero length only about once in 256 rounds, so rounds 0, 5, 10 up to 45
    // force it.
    if (round % 5 == 0) bytes[0] = 0;  // a header line
    const FileHeaderRecord h = FileHeaderRecord::decode(bytes);
    const FileHeaderRecord::Encoded in(bytes);
    EXPECT_EQ(FileHeaderRecord::nameOf(in), h.name) << round;
    EXPECT_EQ(FileHeaderRecord::isHeaderLineAt(in), h.isHeaderLine()) << round;
    EXPECT_EQ(FileHeaderRecord::attributesOf(in), h.attributes) << round;
    EXPECT_EQ(FileHeaderRecord::sizeOf(in), h.size) << round;
    EXPECT_EQ(FileHeaderRecord::fileDateOf(in), h.fileDate) << round;
    EXPECT_EQ(FileHeaderRecord::descriptionOffsetOf(in), h.descriptionOffset) << round;
  }
}

TEST(FileHeaderRecordTest, GarbageInReservedAndSlackBytesRoundTrips) {
  std::mt19937 rng(42);
  for (int round = 0; round < 50; ++round) {
    std::array<std::uint8_t, 194> bytes{};
    for (auto& x : bytes) x = static_cast<std::uint8_t>(rng());
    const FileHeaderRecord h = FileHeaderRecord::decode(bytes);
    EXPECT_EQ(h.encode(), bytes) << "round " << round;
    // Changing a counter rewrites only its two bytes.
    FileHeaderRecord changed = h;
    // The sum is an int, and the cast lets 0xFFFF wrap to 0. A carry such as 0x00FF to 0x0100
    // changes both bytes, which is why 69 and 70 are both left out of the comparison.
    changed.timesDownloaded = static_cast<std::uint16_t>(h.timesDownloaded + 1);
    auto out = changed.encode();
    for (std::size_t i = 0; i < 194; ++i) {
      if (i != 69 && i != 70) {
        ASSERT_EQ(out[i], bytes[i]) << "byte " << i;
      }
    }
    // Adding one changes the counter even when it wraps, so the output must differ somewhere; this
    // catches an encode that merely copies the old bytes.
    EXPECT_NE(out, bytes);
  }
}

TEST(FileIndexRecordTest, FieldsLandAtTheirOffsetsAndRoundTrip) {
  FileIndexRecord x;
  x.name.assign("README.TXT");
  x.uploadDate = 0x01020304;
  x.keywordCrcs = {0x7348C64C, 0xFFFFFFFF, 0, 0x11111111, 0x80000001};
  x.descriptionOffset = 0xCAFEBABE;
  const auto b = x.encode();
  ASSERT_EQ(b.size(), 41u);
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 11), "README.TXT");
  EXPECT_EQ(b[13], 0x04);
  EXPECT_EQ(b[16], 0x01);
  // 0x7348C64C little-endian at 17.
  EXPECT_EQ(b[17], 0x4C);
  EXPECT_EQ(b[18], 0xC6);
  EXPECT_EQ(b[19], 0x48);
  EXPECT_EQ(b[20], 0x73);
  EXPECT_EQ(b[21], 0xFF);
  // The checksums start at 17 and take four bytes each: the second is at 21, the fourth at 29 and
  // the fifth at 33 to 36, directly before the description offset.
  EXPECT_EQ(b[29], 0x11);
  EXPECT_EQ(b[33], 0x01);
  EXPECT_EQ(b[36], 0x80);
  EXPECT_EQ(b[37], 0xBE);
  EXPECT_EQ(b[40], 0xCA);
  EXPECT_EQ(FileIndexRecord::decode(b), x);
  EXPECT_EQ(FileIndexRecord::decode(b).keywordCrcs[3], 0x11111111u);

  std::array<std::uint8_t, 41> garbage{};
  // The step of 37 gives neighbouring bytes different values, so a field read or written one byte
  // off does not go unnoticed.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 5);
  garbage[0] = 200;  // a damaged length byte is clamped on reading but kept on writing
  const FileIndexRecord g = FileIndexRecord::decode(garbage);
  EXPECT_EQ(g.name.length(), 12u);
  EXPECT_EQ(g.encode(), garbage);
}

}  // namespace
}  // namespace korva::radata
