/*
 * Pins down the byte layout of the 1016-byte user record. One test fills fields and looks for them
 * at fixed offsets of the encoded bytes, one sends patterned bytes through decode and encode and
 * back, and one decodes windows of a larger buffer.
 */
#include "korva/radata/user_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace korva::radata {
namespace {

TEST(UserRecordTest, FieldsLandAtTheirOffsets) {
  UserRecord u;
  u.name.assign("Ann Caller");
  u.location.assign("NEW YORK, NY");
  u.handle.assign("Annie");
  u.cleanedMark = UserRecord::kCleanedMarkValue;
  u.messagesPosted = 0x0102;
  u.calls = -2;
  u.uploads = 0x01020304;
  u.downloads = 77;
  const auto b = u.encode();
  ASSERT_EQ(b.size(), 1016u);
  // A text field is a length byte followed by its characters: 10 for "Ann Caller", whose text
  // starts at byte 1.
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 11), "Ann Caller");
  EXPECT_EQ(b[36], 12);
  EXPECT_EQ(std::string(b.begin() + 37, b.begin() + 49), "NEW YORK, NY");
  EXPECT_EQ(b[266], 5);
  EXPECT_EQ(std::string(b.begin() + 267, b.begin() + 272), "Annie");
  EXPECT_EQ(b[422], ':');
  // Numbers are stored low byte first, so 0x0102 becomes 02 01.
  EXPECT_EQ(b[448], 0x02);
  EXPECT_EQ(b[449], 0x01);
  // -2 is FE FF FF FF.
  EXPECT_EQ(b[456], 0xFE);
  for (std::size_t i = 457; i < 460; ++i) EXPECT_EQ(b[i], 0xFF) << i;
  EXPECT_EQ(b[460], 0x04);
  EXPECT_EQ(b[463], 0x01);
  EXPECT_EQ(b[464], 77);
  EXPECT_EQ(b[1015], 0);
}

TEST(UserRecordTest, RoundTripKeepsEveryOtherByte) {
  std::array<std::uint8_t, 1016> bytes{};
  // 131 is odd, so 256 consecutive bytes take 256 different values and a moved or cleared byte
  // shows up.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  bytes[36] = 4;  // location "shorter" than the bytes behind it
  UserRecord u = UserRecord::decode(bytes);
  EXPECT_EQ(u.encode(), bytes);
  EXPECT_EQ(u.location.length(), 4u);
  EXPECT_EQ(u.calls, static_cast<std::int32_t>(bytes[456] | bytes[457] << 8 | bytes[458] << 16 |
                                               static_cast<std::uint32_t>(bytes[459]) << 24));

  // The clean-up changes the location's characters and byte 422 only.
  u.location.assign("Abcd");
  u.cleanedMark = ':';
  const auto out = u.encode();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Byte 36, the length, is not skipped: "Abcd" has four characters, the length already stored
    // there.
    if ((i >= 37 && i <= 40) || i == 422) continue;
    ASSERT_EQ(out[i], bytes[i]) << "byte " << i;
  }
  EXPECT_EQ(out[422], ':');
  EXPECT_EQ(UserRecord::decode(out), u);
}

TEST(UserRecordTest, DecodesFromALargerBuffer) {
  // Callers hand in a window of a bigger read; only the first 1016 bytes count.
  std::vector<std::uint8_t> two(2 * 1016, 0);
  two[0] = 1;
  two[1] = 'X';
  two[1016] = 1;
  two[1017] = 'Y';
  EXPECT_EQ(UserRecord::decode(two).value().name.text(), "X");
  EXPECT_EQ(UserRecord::decode(std::span(two).subspan(1016)).value().name.text(), "Y");
}

}  // namespace
}  // namespace korva::radata
