// Recognising RemoteAccess log lines: the caller of an "on-line" line, the
// transfer lines and the message base patterns with what each leaves of the
// line for the patterns after it.
#include "korva/radata/ra_log_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace korva::radata {
namespace {

using Kind = MessageBaseYield::Kind;

TEST(OnlineUserName, TakesTheTextBetweenTheNodeAndOnline) {
  const struct {
    const char* line;
    const char* name;
  } cases[] = {
      {"> 15-Jun 08:01:12 RA1 John Doe on-line at 9600 baud", "John Doe"},
      {"> 15-Jun 08:01:12 RA12 Ann  Able on-line at 2400 baud", "Ann  Able"},
      {"> 15-Jun 08:01:12 RA1  Lead Blank on-line", " Lead Blank"},  // further blanks stay
      // Without "RA" the first 12 characters go.
      {"123456789012Bob Baker on-line", "Bob Baker"},
      {"short on-line", ""},
      // An "RA" with no blank after it: the name is empty.
      {"> 15-Jun 08:01:12 xRA on-line", ""},
      // The first "RA" counts, also inside a word.
      {"> 15-Jun TRAIN Sue Smith on-line", "Sue Smith"},
      {"on-line", ""},
  };
  for (const auto& c : cases) {
    auto name = onlineUserName(c.line);
    ASSERT_TRUE(name.has_value()) << c.line;
    EXPECT_EQ(*name, c.name) << c.line;
  }
  EXPECT_FALSE(onlineUserName("> 15-Jun 08:01:12 RA1 John Doe off-line").has_value());
  EXPECT_FALSE(onlineUserName("> 15-Jun 08:01:12 RA1 John Doe On-line").has_value());
}

TEST(CurrentUser, IsEmptyUntilTheFirstOnlineLineAndFollowsEachLater) {
  CurrentUser user;
  EXPECT_EQ(user.name(), "");
  EXPECT_FALSE(user.take("> 15-Jun 08:00:00 RA1 Download [Zmodem] C:\\X.ZIP"));
  EXPECT_EQ(user.name(), "");
  EXPECT_TRUE(user.take("> 15-Jun 08:01:00 RA1 Ann Able on-line at 2400 baud"));
  EXPECT_FALSE(user.take("> 15-Jun 08:02:00 RA1 Ann Able off-line. Time 3 min"));
  EXPECT_EQ(user.name(), "Ann Able");
  EXPECT_TRUE(user.take("> 15-Jun 09:01:00 RA2 Bob Baker on-line at 2400 baud"));
  EXPECT_EQ(user.name(), "Bob Baker");
}

TEST(ParseTransfer, ProtocolBetweenBracketsAndTheBareFileName) {
  const struct {
    const char* line;
    std::string_view pattern;
    const char* protocol;
    const char* file;
  } cases[] = {
      {"> 15-Jun 08:01:12 RA1 Download [Zmodem] C:\\FILES\\UTIL\\PKZ204G.EXE", kDownloadPattern, "Zmodem",
       "PKZ204G.EXE"},
      {"> 15-Jun 08:01:12 RA1 Upload [Ymodem-G] NOPATH.ZIP", kUploadPattern, "Ymodem-G", "NOPATH.ZIP"},
      {"> RA1 Download [] C:\\A\\", kDownloadPattern, "", ""},
      {"> RA1 Download [Zmodem]X.ZIP", kDownloadPattern, "Zmodem", ".ZIP"},  // one character after "]" goes
      {"> RA1 Download [Zmodem]", kDownloadPattern, "Zmodem", ""},
      // The first "[" of the line, also before the pattern.
      {"> [1] RA1 Upload [Zmodem] C:\\UP\\NEW.ZIP", kUploadPattern, "1", "NEW.ZIP"},
      // No "]": the protocol is the rest of the line, there is no file.
      {"> RA1 Download [Zmod", kDownloadPattern, "Zmod", ""},
  };
  for (const auto& c : cases) {
    auto t = parseTransfer(c.line, c.pattern);
    ASSERT_TRUE(t.has_value()) << c.line;
    EXPECT_EQ(t->protocol, c.protocol) << c.line;
    EXPECT_EQ(t->fileName, c.file) << c.line;
  }
  EXPECT_FALSE(parseTransfer("> RA1 upload [Zmodem] C:\\A.ZIP", kUploadPattern).has_value());
  EXPECT_FALSE(parseTransfer("> RA1 Upload [Zmodem] C:\\A.ZIP", kDownloadPattern).has_value());
  EXPECT_FALSE(parseTransfer("> RA1 Download[Zmodem] C:\\A.ZIP", kDownloadPattern).has_value());
}

TEST(LogNumber, DigitsUpToTheNextBlankOrZero) {
  EXPECT_EQ(logNumber("12"), 12);
  EXPECT_EQ(logNumber("   7 more"), 7);
  EXPECT_EQ(logNumber(""), 0);
  EXPECT_EQ(logNumber("12abc"), 0);
  EXPECT_EQ(logNumber("-5"), 0);
  EXPECT_EQ(logNumber("2147483647"), 2147483647);
  EXPECT_EQ(logNumber("2147483648"), 0);
  EXPECT_EQ(logNumber("99999999999999999999"), 0);
}

std::vector<MessageBaseYield> occurrences(std::string_view line) {
  std::vector<MessageBaseYield> found;
  const int n = forEachMessageBaseOccurrence(line, [&](const MessageBaseYield& y) { found.push_back(y); });
  EXPECT_EQ(n, static_cast<int>(found.size()));
  return found;
}

struct Expected {
  Kind kind;
  std::int64_t value;
};

void expectOccurrences(std::string_view line, std::vector<Expected> expected) {
  const auto found = occurrences(line);
  ASSERT_EQ(found.size(), expected.size()) << line;
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].kind, expected[i].kind) << line << " #" << i;
    EXPECT_EQ(found[i].value, expected[i].value) << line << " #" << i;
  }
}

TEST(MessageBasePatterns, EachPatternYieldsWhatItsLineNames) {
  expectOccurrences("> 15-Jun 08:01 RA1 Reading messages in area #12 now", {{Kind::kRead, 12}});
  expectOccurrences("> RA1 Message #4711 posted in area #5", {{Kind::kPost, 5}});
  expectOccurrences("> RA1 **DOWNLOAD** Downloaded 37 messages in a QWK packet",
                    {{Kind::kOfflineDownloads, 37}});
  expectOccurrences("> RA1 **UPLOAD** REP packet received", {{Kind::kOfflineUploads, 1}});
  expectOccurrences("> RA1 37 messages downloaded", {{Kind::kOfflineDownloads, 37}});
  expectOccurrences("> RA1 5 messages uploaded", {{Kind::kOfflineUploads, 5}});
  expectOccurrences("> RA1 Msg recv'd in area 3", {{Kind::kOfflineUploads, 1}});
  expectOccurrences("> RA1 MkQwk sent 14 messages", {{Kind::kOfflineDownloads, 14}});
  expectOccurrences("> RA1 Requested bundling of 9 messages", {{Kind::kOfflineDownloads, 9}});
  expectOccurrences("> RA1 NEW message in area 4 from a QWK packet", {{Kind::kOfflineUploads, 1}});
  expectOccurrences("> RA1 Ann Able off-line. Time 3 min", {});
  expectOccurrences("> RA1 reading messages in area #12", {});  // letter case counts
}

TEST(MessageBasePatterns, AreaNumbersThatAreNotNumbersAreZero) {
  expectOccurrences("> RA1 Reading messages in area #x12", {{Kind::kRead, 0}});
  expectOccurrences("> RA1 Reading messages in area", {{Kind::kRead, 0}});  // no "#"
  expectOccurrences("> RA1 Reading messages in area #", {{Kind::kRead, 0}});
  expectOccurrences("> RA1 Message posted in area #5", {{Kind::kPost, 0}});        // one "#" only
  expectOccurrences("> RA1 Reading messages in area #201", {{Kind::kRead, 201}});  // the task drops it
  expectOccurrences("> RA1 **DOWNLOAD** packet of 12", {{Kind::kOfflineDownloads, 0}});
}

TEST(MessageBasePatterns, LaterPatternsSeeOnlyWhatTheEarlierOnesLeft) {
  // "posted" comes first and leaves only the area number, so the same line
  // is not also a "QWK Message posted" line.
  expectOccurrences("> RA1 QWK Message posted by #1 in area #7", {{Kind::kPost, 7}});
  // Without a second "#" the post yields area 0 and leaves nothing.
  expectOccurrences("> RA1 QWK Message posted in area 7", {{Kind::kPost, 0}});
  // "Reading" leaves the area number; "posted" after it finds nothing.
  expectOccurrences("> RA1 Reading area #3 where Message #9 posted in area #4", {{Kind::kRead, 3}});
  // "**UPLOAD**" leaves the line from its third character on, in which
  // " messages uploaded" is still found.
  expectOccurrences("> RA1 **UPLOAD** 6 messages uploaded",
                    {{Kind::kOfflineUploads, 1}, {Kind::kOfflineUploads, 6}});
  // " Msg recv'd in" leaves the line from its eighth character on.
  expectOccurrences("> RA1 3 Msg recv'd in MkQwk sent 4 messages",
                    {{Kind::kOfflineUploads, 1}, {Kind::kOfflineDownloads, 4}});
  // " messages downloaded" leaves its word, so " messages uploaded" in the
  // same line is not seen.
  expectOccurrences("> RA1 8 messages downloaded, 2 messages uploaded", {{Kind::kOfflineDownloads, 8}});
  // "NEW message in area " leaves the line from the 28th character after
  // its start: a short line leaves nothing.
  expectOccurrences("> RA1 NEW message in area 4", {{Kind::kOfflineUploads, 1}});
}

}  // namespace
}  // namespace korva::radata
