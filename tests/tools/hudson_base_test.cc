// The generator's Hudson base, read back with the independent reader.
#include <gtest/gtest.h>

#include "support/board.h"
#include "support/file_bytes.h"
#include "support/hudson_reader.h"

namespace korva::test {
namespace {

// Even without messages the five files exist. MSGINFO.BBS has its full 406 bytes, all zero, while
// the other four are empty.
TEST(GeneratedHudsonBase, EmptyByDefault) {
  Board board;
  const auto dir = board.host("C:\\RA\\MSGBASE");
  EXPECT_EQ(readFileBytes(dir / "MSGINFO.BBS"), std::vector<std::uint8_t>(406, 0));
  for (const char* name : {"MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
    EXPECT_EQ(std::filesystem::file_size(dir / name), 0u) << name;
  EXPECT_EQ(board.generated().hudsonMessages, 0u);
}

// Builds a base of 400 messages and checks its totals against the messages themselves and against
// what the generator reports, then checks that the result is repeatable.
TEST(GeneratedHudsonBase, MessagesWithGapsLeftByDeletedOnes) {
  auto spec = Board::smallPlan();
  spec.hudsonMessages = 400;
  Board board(spec);
  const auto base = readHudsonBase(board.host("C:\\RA\\MSGBASE"));
  ASSERT_EQ(base.messages.size(), 400u);
  EXPECT_EQ(base.totalMessages, 400);
  EXPECT_EQ(base.highMessage, base.messages.back().number);
  EXPECT_EQ(base.highMessage, board.generated().highMessage);
  // If a fifth of 400 numbers skip at least one, the highest number lies about 80 or more above
  // the total; asking for more than 40 leaves room for the spread of the random choice.
  EXPECT_GT(base.highMessage, base.totalMessages + 40);  // a fifth of the numbers skip some
  EXPECT_EQ(base.lowMessage, base.messages.front().number);
  EXPECT_EQ(base.textRecordCount, board.generated().textRecords);
  std::uint32_t counted = 0;
  // Each area's stored count is compared with a count made here. That the ten counts sum to 400
  // shows that no message lies outside areas 1 to 10.
  for (std::size_t b = 1; b <= 10; ++b) {
    std::uint32_t inArea = 0;
    for (const auto& m : base.messages) inArea += m.area == b ? 1 : 0;
    EXPECT_EQ(base.areaMessages[b], inArea) << b;
    counted += inArea;
  }
  EXPECT_EQ(counted, 400u);
  bool multiRecord = false;
  for (const auto& m : base.messages) {
    // Among areas 1 to 10 this gives 64 to areas 2, 5 and 8 and 72 to the others.
    EXPECT_EQ(m.attribute, m.area % 3 == 2 ? 64 : 72);
    EXPECT_FALSE(m.from.empty());
    EXPECT_FALSE(m.subject.empty());
    EXPECT_EQ(m.date.size(), 8u);
    EXPECT_EQ(m.time.size(), 5u);
    EXPECT_EQ(plainText(m).back(), '\r');
    // One message longer than a single text record is enough; without one, the joining of records
    // would go untested.
    multiRecord = multiRecord || m.textRecords > 1;
  }
  EXPECT_TRUE(multiRecord);

  // The same spec gives the same base; the rest of the board does not change
  // with the messages.
  Board again(spec);
  for (const char* name : {"MSGINFO.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
    EXPECT_EQ(readFileBytes(again.host(std::string("C:\\RA\\MSGBASE\\") + name)),
              readFileBytes(board.host(std::string("C:\\RA\\MSGBASE\\") + name)));
  // This plan differs from the one above only in the number of messages, so any difference in the
  // log or user file comes from them.
  Board plain(Board::smallPlan());
  EXPECT_EQ(readFileBytes(plain.host("C:\\RA\\RA.LOG")), readFileBytes(board.host("C:\\RA\\RA.LOG")));
  EXPECT_EQ(readFileBytes(plain.host("C:\\RA\\MSGBASE\\USERS.BBS")),
            readFileBytes(board.host("C:\\RA\\MSGBASE\\USERS.BBS")));
}

TEST(GeneratedHudsonBase, MoreMessagesThanABaseHoldsAreRefused) {
  auto spec = Board::smallPlan();
  // One more than 32767, the largest signed 16-bit number. The refusal comes as an exception from
  // the constructor, so no board object exists afterwards.
  spec.hudsonMessages = 32768;
  EXPECT_THROW(Board board(spec), std::runtime_error);
}

}  // namespace
}  // namespace korva::test
