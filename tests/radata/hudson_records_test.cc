/*
 * Pins the byte layouts of the five Hudson message base records: counters, index, addressee index,
 * message header and text. Tests fill the fields, encode them and look at raw offsets, and decode
 * the result again to compare it. Numbers are stored low byte first and strings as a length byte
 * followed by their characters. Decoders report input that is too short through a false result,
 * whereas encoding into a short buffer throws.
 */
#include "korva/radata/hudson_records.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace korva::radata {
namespace {

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  // The shifted byte is promoted to int, so the result is cast back to 16 bits. Taking a span lets
  // records of different sizes share this helper.
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(HudsonRecords, MessageInfoCountersLandAtTheirOffsets) {
  MessageInfoRecord r;
  r.lowMessage = 0x0102;
  r.highMessage = 0x0304;
  r.totalMessages = 0x0506;
  for (std::size_t b = 1; b <= kHudsonAreas; ++b)
    r.areaMessages[b - 1] = static_cast<std::uint16_t>(1000 + b);
  const auto bytes = r.encode();
  ASSERT_EQ(bytes.size(), 406u);
  EXPECT_EQ(bytes[0], 0x02);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(le16(bytes, 2), 0x0304);
  EXPECT_EQ(le16(bytes, 4), 0x0506);
  EXPECT_EQ(le16(bytes, 18), 1007);  // area 7 at 4 + 2 * 7
  // Area numbers start at 1 while the array starts at 0, so area 1 is element 0 and lies at 6,
  // right behind the three totals. Each area has its own value, which exposes a shift by one.
  for (std::size_t b = 1; b <= kHudsonAreas; ++b) EXPECT_EQ(le16(bytes, 4 + 2 * b), 1000 + b) << b;
  EXPECT_EQ(MessageInfoRecord::decode(bytes), r);
}

TEST(HudsonRecords, IndexAndAddresseeRecords) {
  MessageIndexRecord i;
  i.number = 0xABCD;
  i.area = 200;
  const auto ib = i.encode();
  // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ((std::vector<std::uint8_t>(ib.begin(), ib.end())), (std::vector<std::uint8_t>{0xCD, 0xAB, 200}));
  EXPECT_EQ(MessageIndexRecord::decode(ib), i);

  MessageToIndexRecord t;
  t.to.assign("John Doe");
  const auto tb = t.encode();
  ASSERT_EQ(tb.size(), 36u);
  EXPECT_EQ(tb[0], 8);
  EXPECT_EQ(std::string(tb.begin() + 1, tb.begin() + 9), "John Doe");
  EXPECT_EQ(MessageToIndexRecord::decode(tb).to.text(), "John Doe");
}

TEST(HudsonRecords, HeaderFieldsLandAtTheirOffsets) {
  MessageHeaderRecord h;
  h.number = 0x1122;
  h.previousReply = 0x3344;
  h.nextReply = 0x5566;
  h.timesRead = 0x7788;
  h.firstTextRecord = 0x99AA;
  h.textRecords = 0xBBCC;
  for (std::size_t k = 0; k < MessageHeaderRecord::kNetworkBytes; ++k)
    h.network[k] = static_cast<std::uint8_t>(k + 1);
  h.attribute = 72;
  h.networkAttribute = 9;
  h.area = 7;
  h.time.assign("14:03");
  h.date.assign("01-05-97");
  h.to.assign("John Doe");
  h.from.assign("Sam Sysop");
  h.subject.assign("Your upload");
  const auto b = h.encode();
  ASSERT_EQ(b.size(), 187u);
  EXPECT_EQ(le16(b, 0), 0x1122);
  EXPECT_EQ(le16(b, 2), 0x3344);
  EXPECT_EQ(le16(b, 4), 0x5566);
  EXPECT_EQ(le16(b, 6), 0x7788);
  EXPECT_EQ(le16(b, 8), 0x99AA);
  EXPECT_EQ(le16(b, 10), 0xBBCC);
  for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(b[12 + k], k + 1);
  EXPECT_EQ(b[24], 72);
  EXPECT_EQ(b[25], 9);
  EXPECT_EQ(b[26], 7);
  EXPECT_EQ(b[27], 5);
  EXPECT_EQ(std::string(b.begin() + 28, b.begin() + 33), "14:03");
  EXPECT_EQ(b[33], 8);
  EXPECT_EQ(std::string(b.begin() + 34, b.begin() + 42), "01-05-97");
  EXPECT_EQ(b[42], 8);
  EXPECT_EQ(std::string(b.begin() + 43, b.begin() + 51), "John Doe");
  EXPECT_EQ(b[78], 9);
  EXPECT_EQ(std::string(b.begin() + 79, b.begin() + 88), "Sam Sysop");
  // To and from each take 36 bytes, from 42 and 78, which puts the subject's length byte at 114.
  // The remaining 187 - 115 = 72 bytes are the room for its characters.
  EXPECT_EQ(b[114], 11);
  EXPECT_EQ(std::string(b.begin() + 115, b.begin() + 126), "Your upload");
  EXPECT_EQ(MessageHeaderRecord::decode(b), h);
}

TEST(HudsonRecords, TextRecordIsACountedStringOf255) {
  MessageTextRecord t;
  // 255 is the largest length one byte can hold, so this fills the record completely and the last
  // character lands in byte 255.
  t.text.assign(std::string(255, 'q'));
  const auto b = t.encode();
  ASSERT_EQ(b.size(), 256u);
  EXPECT_EQ(b[0], 255);
  EXPECT_EQ(b[255], 'q');
  EXPECT_EQ(MessageTextRecord::decode(b), t);
}

TEST(HudsonRecords, DecodersRefuseShortInput) {
  // 405 is one byte less than the counters record needs. The other decoders get a prefix that is
  // likewise one byte short: 2 of 3, 35 of 36, 186 of 187 and 255 of 256.
  const std::vector<std::uint8_t> bytes(405, 0);
  EXPECT_FALSE(MessageInfoRecord::decode(std::span(bytes).first(405)));
  EXPECT_FALSE(MessageIndexRecord::decode(std::span(bytes).first(2)));
  EXPECT_FALSE(MessageToIndexRecord::decode(std::span(bytes).first(35)));
  EXPECT_FALSE(MessageHeaderRecord::decode(std::span(bytes).first(186)));
  EXPECT_FALSE(MessageTextRecord::decode(std::span(bytes).first(255)));
  std::array<std::uint8_t, 10> small{};
  EXPECT_THROW(MessageHeaderRecord{}.encode(small), std::length_error);
}

}  // namespace
}  // namespace korva::radata
