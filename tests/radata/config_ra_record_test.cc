/*
 * Checks that the CONFIG.RA and message area records put their fields at fixed byte offsets and
 * come through decode and encode unchanged. Bytes without a field of their own, and damaged ones,
 * must be carried along as well, so that writing a record back changes nothing else in it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "korva/radata/config_ra.h"
#include "korva/radata/message_area_record.h"

namespace korva::radata {
namespace {

TEST(ConfigRaRecordTest, FieldsLandAtTheirOffsets) {
  auto r = std::make_unique<ConfigRaRecord>();
  r->version = ConfigRaRecord::kVersion200;
  r->messageBasePath.assign("C:\\RA\\MSGBASE\\");
  r->systemName.assign("The Night Owl");
  r->sysopName.assign("Jon Sysop");
  r->excludeSysopFromRankings = 1;
  r->messageBaseShared = 1;
  r->logStyle = 2;
  r->fileBasePath.assign("C:\\RA\\FDB\\");
  const auto b = r->encode();
  ASSERT_EQ(b.size(), 6331u);
  EXPECT_EQ(b[0], 0x00);
  EXPECT_EQ(b[1], 0x02);
  // A string is a length byte followed by its characters: 14 stands at 995 and the text fills 996
  // to 1009.
  EXPECT_EQ(b[995], 14);
  EXPECT_EQ(std::string(b.begin() + 996, b.begin() + 1010), "C:\\RA\\MSGBASE\\");
  EXPECT_EQ(b[1258], 13);
  EXPECT_EQ(std::string(b.begin() + 1259, b.begin() + 1272), "The Night Owl");
  EXPECT_EQ(b[1374], 9);
  EXPECT_EQ(std::string(b.begin() + 1375, b.begin() + 1384), "Jon Sysop");
  EXPECT_EQ(b[1490], 1);
  EXPECT_EQ(b[1538], 1);
  EXPECT_EQ(b[1547], 2);
  EXPECT_EQ(b[3089], 10);
  EXPECT_EQ(std::string(b.begin() + 3090, b.begin() + 3100), "C:\\RA\\FDB\\");
  // Counting over the whole record catches bytes written outside the offsets checked above. The
  // expected sum is 54.
  int nonZero = 0;
  for (auto x : b) nonZero += x != 0;
  // version 1 + lengths and characters of the four strings + three flags.
  EXPECT_EQ(nonZero, 1 + 15 + 14 + 10 + 11 + 3);
}

TEST(ConfigRaRecordTest, WholeRecordIsCarried) {
  auto bytes = std::make_unique<std::array<std::uint8_t, 6331>>();
  // Mixing in the higher bits makes blocks of 256 bytes differ: byte 0 is 0, but byte 256 is 1. A
  // shift by a whole block would otherwise go unnoticed.
  for (std::size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
  (*bytes)[995] = 5;
  (*bytes)[3089] = 70;  // damaged length: clamped to 60 when read, kept when written
  const auto r = std::make_unique<ConfigRaRecord>(ConfigRaRecord::decode(*bytes));
  EXPECT_EQ(r->fileBasePath.length(), 60u);
  EXPECT_EQ(r->messageBasePath.length(), 5u);
  EXPECT_EQ(r->version, static_cast<std::uint16_t>((*bytes)[0] | (*bytes)[1] << 8));
  EXPECT_EQ(r->logStyle, (*bytes)[1547]);
  EXPECT_EQ(r->encode(), *bytes);
  EXPECT_EQ(ConfigRaRecord::decode(r->encode()), *r);
}

TEST(ConfigRaRecordTest, ShortRecordIsRefused) {
  // One byte short of a whole record. Decoding from a span has to report this as a false result.
  std::array<std::uint8_t, 6330> shortBytes{};
  EXPECT_FALSE(ConfigRaRecord::decode(std::span<const std::uint8_t>(shortBytes)));
}

TEST(MessageAreaRecordTest, NameAndTypeAtTheirOffsets) {
  MessageAreaRecord m;
  m.name.assign("General Chat");
  m.areaType = 2;
  const auto b = m.encode();
  ASSERT_EQ(b.size(), 224u);
  EXPECT_EQ(b[4], 12);
  EXPECT_EQ(std::string(b.begin() + 5, b.begin() + 17), "General Chat");
  EXPECT_EQ(b[46], 2);
  EXPECT_EQ(MessageAreaRecord::decode(b), m);

  std::array<std::uint8_t, 224> garbage{};
  // The bytes run down from 255, so the length byte of the name at offset 4 is 251, far more than
  // fits before the area type at 46. It must still be written back as it was.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(255 - i);
  const MessageAreaRecord g = MessageAreaRecord::decode(garbage);
  EXPECT_EQ(g.areaType, garbage[46]);
  EXPECT_EQ(g.encode(), garbage);
}

}  // namespace
}  // namespace korva::radata
