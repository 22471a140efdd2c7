/*
 * Checks the 168-byte encoded form of FileAreaRecord, first byte by byte and then by passing it
 * through decode and encode. The record keeps the bytes it has no field for, and whatever lies
 * behind a short string, so decoding and encoding again gives the same bytes. A buffer of fewer
 * than 168 bytes is refused in both directions.
 */
#include "korva/radata/file_area_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>

namespace korva::radata {
namespace {

TEST(FileAreaRecordTest, FieldsLandAtTheirOffsets) {
  FileAreaRecord r;
  r.areaName.assign("Games");
  r.areaAttributes = FileAreaRecord::kOnCdRom | FileAreaRecord::kFreeOfCharge;
  r.filePath.assign("C:\\FILES\\GAMES");
  r.areaCost = 0x1234;
  const auto b = r.encode();
  ASSERT_EQ(b.size(), 168u);
  EXPECT_EQ(b[4], 5);
  EXPECT_EQ(std::string(b.begin() + 5, b.begin() + 10), "Games");
  EXPECT_EQ(b[45], 0x18);
  EXPECT_EQ(b[46], 14);
  EXPECT_EQ(std::string(b.begin() + 47, b.begin() + 61), "C:\\FILES\\GAMES");
  // The cost is stored low byte first, so 0x1234 becomes 0x34, 0x12.
  EXPECT_EQ(b[114], 0x34);
  EXPECT_EQ(b[115], 0x12);
  // Nothing else was touched.
  for (std::size_t i : {0u, 1u, 2u, 3u, 113u, 116u, 167u}) EXPECT_EQ(b[i], 0) << i;
}

TEST(FileAreaRecordTest, DecodeReadsWhatEncodeWrote) {
  FileAreaRecord r;
  r.areaName.assign("Utilities for DOS");
  r.filePath.assign("D:\\UTIL\\");
  r.areaAttributes = 0x08;
  r.areaCost = 7;
  const FileAreaRecord back = FileAreaRecord::decode(r.encode());
  EXPECT_EQ(back.areaName.text(), "Utilities for DOS");
  EXPECT_EQ(back.filePath.text(), "D:\\UTIL\\");
  EXPECT_EQ(back.areaAttributes, 0x08);
  EXPECT_EQ(back.areaCost, 7);
  EXPECT_EQ(back, r);
}

TEST(FileAreaRecordTest, UnreadBytesSurviveAFieldChange) {
  std::array<std::uint8_t, 168> bytes{};
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  bytes[4] = 3;   // a short name with garbage behind it
  bytes[46] = 2;  // a short path with garbage behind it
  FileAreaRecord r = FileAreaRecord::decode(bytes);
  EXPECT_EQ(r.encode(), bytes);
  r.areaCost = 0;
  r.areaName.assign("AB");
  auto out = r.encode();
  for (std::size_t i = 0; i < 168; ++i) {
    // Assigning "AB" writes the length at 4 and the characters at 5 and 6. Byte 7, the third
    // character of the old name, must keep its value 8.
    if (i == 4 || i == 5 || i == 6 || i == 114 || i == 115) continue;
    EXPECT_EQ(out[i], bytes[i]) << "byte " << i;
  }
  EXPECT_EQ(out[4], 2);
  EXPECT_EQ(out[114], 0);
  EXPECT_EQ(out[115], 0);
}

TEST(FileAreaRecordTest, ShortInputIsRefused) {
  std::array<std::uint8_t, 167> shortBytes{};
  // One byte too few gives a result that tests false, while encode throws.
  EXPECT_FALSE(FileAreaRecord::decode(std::span<const std::uint8_t>(shortBytes)));
  std::array<std::uint8_t, 100> shortOut{};
  FileAreaRecord r;
  EXPECT_THROW(r.encode(shortOut), std::length_error);
}

}  // namespace
}  // namespace korva::radata
