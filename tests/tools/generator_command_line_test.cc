// korvagen's command line read into a board request: every option reaches
// its field of the plan, values out of range are refused.
#include "tools/generator_command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace korva::fixture {
namespace {

using Action = GeneratorCommand::Action;

// A fixed clock handed to the parser, so results do not depend on the day the tests run. Its time
// of 9:30 differs from the 12:00 that --today gives, which lets the tests tell the two sources
// apart.
const DateTime kToday{2026, 12, 20, 9, 30, 0, 0, 0};

// Ties the eight fields into tuples of references, so two times are equal only if hundredths and
// weekday agree as well as the date.
bool sameTime(const DateTime& a, const DateTime& b) {
  return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second, a.hundredths, a.weekday) ==
         std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second, b.hundredths, b.weekday);
}

// The vector holds views, not text, so the characters must outlive the call; the string literals
// used by the callers do.
GeneratorCommand parse(std::vector<std::string_view> words) { return parseGeneratorCommand(words, kToday); }

// With only a directory given, the clock's time passes through unchanged, 9:30 included.
TEST(GeneratorCommandLine, WithoutOptionsTheBoardOfTodayWithDebiansPrograms) {
  const GeneratorCommand c = parse({"/tmp/board"});
  ASSERT_EQ(c.action, Action::kWriteBoard);
  EXPECT_EQ(c.request.directory, "/tmp/board");
  EXPECT_TRUE(sameTime(c.request.plan.today, kToday));
  EXPECT_TRUE(c.request.plan.linuxPrograms);
  EXPECT_FALSE(c.request.plan.recordEntries);
  EXPECT_FALSE(c.request.quiet);
  EXPECT_FALSE(c.request.replace);
  // Compared with a default-constructed plan instead of a number, so changing the default number
  // of areas does not break this test.
  EXPECT_EQ(c.request.plan.areas, BoardPlan{}.areas);
}

// Driven by a table: each row is parsed with a directory added, then its predicate looks at the
// resulting request. A new option needs only a new row here.
TEST(GeneratorCommandLine, EveryOptionReachesItsField) {
  struct Case {
    std::vector<std::string_view> words;
    // A predicate instead of an expected value, because the fields differ in type: numbers, flags,
    // strings, vectors and a map-like lookup.
    std::function<bool(const BoardRequest&)> holds;
  };
  // Some rows sit on a limit that the refusal test below crosses: 26 orphans and log style 255 are
  // accepted here, 27 and 256 are refused there. Options given twice add up, so "2=5" and "3=0"
  // are both kept, and the zero is a real entry that at(3) finds.
  const std::vector<Case> cases = {
      {{"--areas", "7"}, [](const BoardRequest& r) { return r.plan.areas == 7; }},
      {{"--files", "30"}, [](const BoardRequest& r) { return r.plan.filesPerArea == 30; }},
      {{"--area-files", "2=5", "--area-files", "3=0"},
       [](const BoardRequest& r) { return r.plan.filesInArea.at(2) == 5 && r.plan.filesInArea.at(3) == 0; }},
      {{"--users", "60"}, [](const BoardRequest& r) { return r.plan.users == 60; }},
      {{"--log-lines", "50"}, [](const BoardRequest& r) { return r.plan.logLines == 50; }},
      {{"--mailer-log-lines", "7"}, [](const BoardRequest& r) { return r.plan.mailerLogLines == 7; }},
      {{"--message-areas", "4"}, [](const BoardRequest& r) { return r.plan.messageAreas == 4; }},
      {{"--messages", "200"}, [](const BoardRequest& r) { return r.plan.hudsonMessages == 200; }},
      {{"--deleted-messages", "30"},
       [](const BoardRequest& r) { return r.plan.deletedMessagePercent == 30; }},
      {{"--seed", "9"}, [](const BoardRequest& r) { return r.plan.seed == 9; }},
      {{"--today", "2025-03-04"},
       [](const BoardRequest& r) {
         // A date from --today is set to noon, with weekday 0; nothing of the clock's 9:30 is
         // carried over.
         return sameTime(r.plan.today, DateTime{2025, 3, 4, 12, 0, 0, 0, 0});
       }},
      {{"--max-age", "300"}, [](const BoardRequest& r) { return r.plan.maxAgeDays == 300; }},
      {{"--header-lines", "0"}, [](const BoardRequest& r) { return r.plan.headerLines == 0; }},
      {{"--marked", "10"}, [](const BoardRequest& r) { return r.plan.markedPercent == 10; }},
      {{"--offline", "5"}, [](const BoardRequest& r) { return r.plan.offlinePercent == 5; }},
      {{"--missing", "12"}, [](const BoardRequest& r) { return r.plan.missingPercent == 12; }},
      {{"--multiline", "100"}, [](const BoardRequest& r) { return r.plan.multiLinePercent == 100; }},
      {{"--zip", "0"}, [](const BoardRequest& r) { return r.plan.zipPercent == 0; }},
      {{"--orphans", "26"}, [](const BoardRequest& r) { return r.plan.orphanFilesPerArea == 26; }},
      {{"--uploads"}, [](const BoardRequest& r) { return r.plan.unlistedUploads; }},
      {{"--unnamed", "3", "--unnamed", "5"},
       [](const BoardRequest& r) {
         // The vector comparison also checks length and order, so the second --unnamed must append
         // to the first and not replace it.
         return r.plan.unnamedAreas == std::vector<std::uint32_t>{3, 5};
       }},
      {{"--without-txt", "4"},
       [](const BoardRequest& r) { return r.plan.areasWithoutTxt == std::vector<std::uint32_t>{4}; }},
      {{"--cdrom", "5"},
       [](const BoardRequest& r) { return r.plan.cdromAreas == std::vector<std::uint32_t>{5}; }},
      {{"--no-files"}, [](const BoardRequest& r) { return !r.plan.createFiles; }},
      {{"--enable", "abc,,Pack"},
       [](const BoardRequest& r) {
         // Keywords are put in upper case and the empty item between the two commas is dropped, so
         // "abc,,Pack" gives two tasks and not three.
         return r.plan.enabledTasks == std::vector<std::string>{"ABC", "PACK"};
       }},
      {{"--shared-msgbase"}, [](const BoardRequest& r) { return r.plan.sharedMessageBase; }},
      {{"--log-style", "255"}, [](const BoardRequest& r) { return r.plan.logStyle == 255; }},
      {{"--no-config"}, [](const BoardRequest& r) { return !r.plan.writeKorvaConfig; }},
      {{"--dos-programs"}, [](const BoardRequest& r) { return !r.plan.linuxPrograms; }},
      {{"--scanner", "scan"}, [](const BoardRequest& r) { return r.plan.virusScanner == "scan"; }},
      {{"--no-sysop-files"}, [](const BoardRequest& r) { return !r.plan.sysopFiles; }},
      {{"--control-files"}, [](const BoardRequest& r) { return r.plan.maintenanceFiles; }},
      {{"--quiet"}, [](const BoardRequest& r) { return r.quiet; }},
      {{"--replace"}, [](const BoardRequest& r) { return r.replace; }},
  };
  for (const Case& c : cases) {
    // The table is const, so the words are copied before the directory is added. With DIR last, a
    // switch such as --uploads that wrongly took a value would swallow it, and the directory check
    // below would fail.
    std::vector<std::string_view> words = c.words;
    words.push_back("DIR");
    const GeneratorCommand parsed = parse(words);
    // Names the option in each failure message of this round, since the checks below are the same
    // lines for every row.
    SCOPED_TRACE(std::string(c.words.front()));
    // Stops the test at the first refused row, because the predicate only has meaning for a
    // request that was accepted.
    ASSERT_EQ(parsed.action, Action::kWriteBoard) << parsed.error;
    EXPECT_EQ(parsed.request.directory, "DIR");
    EXPECT_TRUE(c.holds(parsed.request));
  }
}

// The first part compares complete error texts, the second part checks which word decides when
// several could.
TEST(GeneratorCommandLine, RefusesValuesOutOfRangeAndStopsAtHelp) {
  struct Case {
    std::vector<std::string_view> words;
    std::string error;
  };
  // The rows cover different ways to fail: a number one past its limit, "3" without the "=" part,
  // an empty scanner name and one of 41 characters, a month with one digit, an unknown keyword
  // after a valid one. In the "--bogus" row the valid --areas before it does not save the command,
  // and "--quiet" alone shows that options do not replace the directory.
  const std::vector<Case> cases = {
      {{"DIR", "--orphans", "27"}, "bad or missing value for --orphans"},
      {{"DIR", "--log-style", "256"}, "bad or missing value for --log-style"},
      {{"DIR", "--deleted-messages", "101"}, "bad or missing value for --deleted-messages"},
      {{"DIR", "--area-files", "3"}, "bad or missing value for --area-files"},
      {{"DIR", "--scanner", ""}, "bad or missing value for --scanner"},
      {{"DIR", "--scanner", std::string_view("12345678901234567890123456789012345678901")},
       "bad or missing value for --scanner"},
      {{"DIR", "--today", "2026-1-01"}, "bad or missing value for --today"},
      {{"DIR", "--enable", "PACK,NOSUCH"}, "no task flag for keyword NOSUCH"},
      {{"DIR", "--areas", "5", "--bogus"}, "unknown option --bogus"},
      {{"--quiet"}, "no directory given"},
  };
  for (const Case& c : cases) {
    const GeneratorCommand parsed = parse(c.words);
    // EXPECT instead of ASSERT, so one wrong row does not hide the others.
    EXPECT_EQ(parsed.action, Action::kRefuse) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
  // The words are read in order: help ends the reading, a bad value before
  // it is refused, and an option's value is never read as an option.
  EXPECT_EQ(parse({"DIR", "--help", "--bogus"}).action, Action::kShowUsage);
  // Help needs no directory, so "no directory given" must not win here.
  EXPECT_EQ(parse({"-h"}).action, Action::kShowUsage);
  EXPECT_EQ(parse({"--version", "DIR"}).action, Action::kShowVersion);
  // The value "x" is read before --help is reached, so the refusal comes first.
  EXPECT_EQ(parse({"--areas", "x", "--help"}).action, Action::kRefuse);
  // "--help" stands where the scanner's name is expected and is taken as that name, so a board is
  // written and no usage is shown.
  const GeneratorCommand scanner = parse({"DIR", "--scanner", "--help"});
  ASSERT_EQ(scanner.action, Action::kWriteBoard);
  EXPECT_EQ(scanner.request.plan.virusScanner, "--help");
}

}  // namespace
}  // namespace korva::fixture
