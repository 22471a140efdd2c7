// The text stream of a message and its cut into 255-byte text records.
#include "korva/messages/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korva::messages {
namespace {

std::string streamOf(std::string_view content) {
  const auto bytes =
      messageTextStream(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
  return std::string(bytes.begin(), bytes.end());
}

const std::string kEnd = "\x8D\r";  // 141, 13

TEST(MessageTextStream, PiecesAtCarriageReturnsEachEndedBy141And13) {
  const struct {
    std::string content;
    std::string stream;
  } cases[] = {
      {"Hello\r\n", "Hello" + kEnd + "\n" + kEnd},  // the line feed is a last piece of its own
      {"Hello", "Hello" + kEnd},
      {"Hello\r", "Hello" + kEnd},  // an empty last piece is left out
      {"", ""},
      {"\r", kEnd},
      {"\r\r", kEnd + kEnd},
      {"a\r\nb\r\n", "a" + kEnd + "\nb" + kEnd + "\n" + kEnd},
      {"a\nb", "a\nb" + kEnd},                                       // line feeds alone separate nothing
      {"one\r\ntwo\x1Aignored\r\n", "one" + kEnd + "\ntwo" + kEnd},  // byte 26 ends the text
      {"\x1A"
       "after",
       ""},
      {std::string("z\0y", 3), std::string("z\0y", 3) + kEnd},
  };
  for (const auto& c : cases) EXPECT_EQ(streamOf(c.content), c.stream) << testing::PrintToString(c.content);
}

std::vector<radata::MessageTextRecord> recordsOf(const std::string& stream) {
  return messageTextRecords(std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()));
}

TEST(MessageTextRecords, RecordsOf255BytesTheLastPaddedWithBlanks) {
  const auto one = recordsOf("Hello" + kEnd);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].encode()[0], 255);
  EXPECT_EQ(one[0].text.text(), "Hello" + kEnd + std::string(248, ' '));

  const auto empty = recordsOf("");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].text.text(), std::string(255, ' '));

  const std::string exact(510, 'x');
  const auto two = recordsOf(exact);
  ASSERT_EQ(two.size(), 2u);  // no blank record behind a full one
  EXPECT_EQ(two[0].text.text() + two[1].text.text(), exact);

  const auto three = recordsOf(std::string(511, 'y'));
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[2].text.text(), "y" + std::string(254, ' '));
}

TEST(MessageTextRecords, ALineEndAcrossARecordBoundaryGoesOnInTheNext) {
  // 254 letters, then the line end: 141 is byte 255 of the first record.
  const std::string stream = streamOf(std::string(254, 'a') + "\rb");
  const auto records = recordsOf(stream);
  ASSERT_EQ(records.size(), 2u);
  const std::string first = records[0].text.text();
  const std::string second = records[1].text.text();
  EXPECT_EQ(static_cast<unsigned char>(first[254]), 141);
  EXPECT_EQ(second.substr(0, 4), "\rb" + kEnd);
  EXPECT_EQ(second.substr(4), std::string(251, ' '));
}

}  // namespace
}  // namespace korva::messages
