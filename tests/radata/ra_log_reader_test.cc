// Recognising RemoteAccess log lines: the caller of an "on-line" line, the
// transfer lines and the message base patterns with what each leaves of the
// line for the patterns after it.
#include "korva/radata/ra_log_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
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

void expectOccurrences(std::string_view line, const std::vector<MessageBaseYield>& expected) {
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

// The rule in its plainest form, as a model to hold the search to: the
// patterns in their order, each looked for with a plain find in the text
// the patterns before it left.
std::vector<MessageBaseYield> modelOccurrences(std::string_view line) {
  struct Step {
    const char* text;
    Kind kind;
  };
  const Step steps[] = {{"Reading", Kind::kRead},
                        {"posted", Kind::kPost},
                        {"**DOWNLOAD**", Kind::kOfflineDownloads},
                        {"**UPLOAD**", Kind::kOfflineUploads},
                        {" messages downloaded", Kind::kOfflineDownloads},
                        {" messages uploaded", Kind::kOfflineUploads},
                        {" Msg recv'd in", Kind::kOfflineUploads},
                        {"MkQwk sent", Kind::kOfflineDownloads},
                        {"QWK Message posted", Kind::kOfflineUploads},
                        {"Requested bundling of ", Kind::kOfflineDownloads},
                        {"NEW message in area ", Kind::kOfflineUploads}};
  auto numberAt = [](const std::string& text, std::size_t at) -> std::string {
    if (at >= text.size()) return "";
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) return "";
    const std::size_t blank = text.find(' ', start);
    return text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
  };
  auto afterHash = [&](const std::string& text, int n) -> std::string {
    std::size_t at = std::string::npos;
    for (int k = 0; k < n; ++k) {
      at = text.find('#', at == std::string::npos ? 0 : at + 1);
      if (at == std::string::npos) return "";
    }
    return numberAt(text, at + 1);
  };
  auto tail = [](const std::string& text, std::size_t at) {
    return at >= text.size() ? "" : text.substr(at);
  };
  std::vector<MessageBaseYield> found;
  std::string rest(line);
  for (int k = 0; k < 11; ++k) {
    const std::string pattern = steps[k].text;
    const std::size_t at = rest.find(pattern);
    if (at == std::string::npos) continue;
    std::string next;
    std::int64_t value = 0;
    switch (k) {
      case 0:
        next = afterHash(rest, 1);
        value = logNumber(next);
        break;
      case 1:
        next = afterHash(rest, 2);
        value = logNumber(next);
        break;
      case 2: {
        const std::size_t d = rest.find("Downloaded");
        if (d != std::string::npos) next = numberAt(rest, d + 11);
        value = logNumber(next);
        break;
      }
      case 3:
        next = tail(rest, at + 2);
        value = 1;
        break;
      case 4:
      case 5: {
        const std::string head = rest.substr(0, at);
        const std::size_t blank = head.rfind(' ');
        next = blank == std::string::npos ? head : head.substr(blank + 1);
        value = logNumber(next);
        break;
      }
      case 6:
        next = tail(rest, at + 7);
        value = 1;
        break;
      case 7:
        next = numberAt(rest, at + pattern.size() + 1);
        value = logNumber(next);
        break;
      case 8:
        next = tail(rest, at + 27);
        value = 1;
        break;
      case 9:
        next = numberAt(rest, at + pattern.size());
        value = logNumber(next);
        break;
      default:
        next = tail(rest, at + 27);
        value = 1;
        break;
    }
    found.push_back({steps[k].kind, value});
    rest = next;
  }
  return found;
}

void expectAsTheModel(std::string_view line) { expectOccurrences(line, modelOccurrences(line)); }

TEST(MessageBasePatterns, EveryKindOfLineYieldsWhatThePlainRuleYields) {
  // Lines as RemoteAccess writes them, each pattern at the start, in the
  // middle and at the very end of a line, and the near misses.
  const std::vector<std::string> fixed = {
      "> 15-Jun 08:01 RA1 Reading messages in area #12",
      "> 15-Jun 08:01 RA1 Message #4711 posted in area #5",
      "> 15-Jun 08:01 RA1 **DOWNLOAD** Downloaded 37 messages in a QWK packet",
      "> 15-Jun 08:01 RA1 **UPLOAD** REP packet received",
      "> 15-Jun 08:01 RA1 37 messages downloaded",
      "> 15-Jun 08:01 RA1 5 messages uploaded",
      "> 15-Jun 08:01 RA1 3 Msg recv'd in area 3",
      "> 15-Jun 08:01 RA1 MkQwk sent 14 messages",
      "> 15-Jun 08:01 RA1 QWK Message posted in area 2",
      "> 15-Jun 08:01 RA1 Requested bundling of 9 messages",
      "> 15-Jun 08:01 RA1 NEW message in area 4 from a QWK packet",
      "> 15-Jun 08:01 RA1 Caller Number 7 on-line at 9600 baud",
      "> 15-Jun 08:01 RA1 Download [Zmodem] C:\\FILES\\AREA1\\FILE2.ZIP",
      "> 15-Jun 08:01 RA1 Lost carrier",
      "Reading",
      "posted",
      "xposted",
      "**DOWNLOAD**",
      "**UPLOAD**",
      " messages downloaded",
      " messages uploaded",
      " Msg recv'd in",
      "MkQwk sent",
      "QWK Message posted",
      "Requested bundling of ",
      "NEW message in area ",
      "postedposted",
      "Readin",
      "poste",
      "**DOWNLOAD*",
      "**UPLOAD",
      " messages download",
      " Msg recv'd i",
      "MkQwk sen",
      "QWK Message poste",
      "Requested bundling of",
      "NEW message in area",
      "READING",
      "Posted",
      "**download**",
      "",
      "R",
      "Re",
      "po",
      "**",
      "  ",
      "Reading #",
      "posted # #",
      "Reading#7 posted #1 #2",
      std::string(300, 'x') + " Reading messages in area #12",
      "Reading area #3 " + std::string(240, ' ') + "posted #1 #2",
  };
  for (const auto& line : fixed) expectAsTheModel(line);

  // Lines made of pieces of the patterns, numbers, blanks and "#" signs, in
  // every length up to beyond what a log line holds.
  const std::vector<std::string> pieces = {"Reading",
                                           "posted",
                                           "**DOWNLOAD**",
                                           "**UPLOAD**",
                                           " messages downloaded",
                                           " messages uploaded",
                                           " Msg recv'd in",
                                           "MkQwk sent",
                                           "QWK Message posted",
                                           "Requested bundling of ",
                                           "NEW message in area ",
                                           "Downloaded",
                                           "Read",
                                           "post",
                                           "**",
                                           " messages",
                                           " Msg",
                                           "Mk",
                                           "QWK",
                                           "Requested",
                                           "NEW",
                                           "#",
                                           "# ",
                                           " ",
                                           "  ",
                                           "12",
                                           "2147483648",
                                           "x",
                                           "RA1",
                                           "> 15-Jun 08:01 RA1 ",
                                           "in area #",
                                           "\x81",
                                           "\t"};
  std::mt19937 random(1996);
  for (int n = 0; n < 20000; ++n) {
    std::string line;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) line += pieces[random() % pieces.size()];
    if (random() % 4 == 0) line.resize(random() % (line.size() + 1));
    expectAsTheModel(line);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace korva::radata
