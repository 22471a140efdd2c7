// The eight user bulletins on a generated board: which counter each ranks,
// the sysop's record, handles, the user file's failures and the bulletin
// files' failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "bulletins/bulletin_fixture.h"
#include "platform/fault_injecting_file_system.h"

namespace korva::bulletins::testing {
namespace {

using test::anyLineHas;
using test::textLines;

// The names in the rows of a plain ranked bulletin, in rank order.
std::vector<std::string> rankedNames(const std::string& plain) {
  // The header block, top border, heading and separator take the first six lines and the bottom
  // border takes the last, so rows run from index 6 to the last line but one. Writing the bound as
  // i + 1 < size keeps the unsigned count from wrapping on an empty text, which then gives no
  // names.
  std::vector<std::string> names;
  const auto lines = textLines(plain);
  for (std::size_t i = 6; i + 1 < lines.size(); ++i) {
    // A row is five blanks, a border, a blank, the ten-wide rank column, a border and a blank, so
    // the name starts at 5 + 1 + 1 + 10 + 1 + 1 = 19. The 36 characters are the 35 of the name
    // column and the blank behind it. A line shorter than 19 characters would make substr throw.
    std::string name = lines[i].substr(19, 36);
    // For a blank name find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole string
    // is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

// The sysop has 500 in all four counters, so a ranking that wrongly took the record in would show
// it at one end of the table. The other three have no equal values within a counter, so each
// expected order is the only possible one: uploads of 30, 20 and 1 give Bob, Cy, Ann.
std::vector<TestUser> fourUsers() {
  // name, handle, uploads, downloads, posts, calls
  return {{"Sysop", "Boss", 500, 500, 500, 500},
          {"Ann", "Annie", 1, 40, 300, 2},
          {"Bob", "Bobby", 30, 2, 100, 70},
          {"Cy", "Cyclone", 20, 10, 200, 1}};
}

TEST(UserBulletins, EachTaskRanksItsCounterUnderItsTitleAndHeading) {
  // The keyword serves as the command word, as the name under which the pair of files is read back
  // and as the tag in the log. Each LOW order is the reverse of its TOP order.
  const struct {
    const char* keyword;
    const char* title;
    const char* word;
    std::vector<std::string> order;
  } cases[] = {
      {"TOPUL", "Top Uploaders", "Files", {"Bob", "Cy", "Ann"}},
      {"TOPDL", "Top Downloaders", "Files", {"Ann", "Cy", "Bob"}},
      {"TOPPOST", "Top Posters", "Posts", {"Ann", "Cy", "Bob"}},
      {"TOPCALL", "Top Callers", "Calls", {"Bob", "Ann", "Cy"}},
      {"LOWUL", "Low Uploaders", "Files", {"Ann", "Cy", "Bob"}},
      {"LOWDL", "Low Downloaders", "Files", {"Bob", "Cy", "Ann"}},
      {"LOWPOST", "Low Posters", "Posts", {"Bob", "Cy", "Ann"}},
      {"LOWCALL", "Low Callers", "Calls", {"Cy", "Ann", "Bob"}},
  };
  BoardRun run;
  writeUsers(run, fourUsers());
  std::vector<std::string> keywords;
  for (const auto& c : cases) keywords.push_back(c.keyword);
  // All eight tasks share one run, so a counter, title or order left over from one task would show
  // in a later bulletin.
  ASSERT_EQ(run.run(keywords), 0);
  const auto log = run.korvaLogLines();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const PairText pair = readPair(run, c.keyword);
    const auto lines = textLines(pair.plain);
    ASSERT_GE(lines.size(), 7u);
    // The title is centred on 75 columns, 9 being the length of " Bulletin". "Top Uploaders" has
    // 13 characters, so (75 - 13 - 9) / 2 gives 26 blanks, the odd one being dropped by the
    // integer division.
    EXPECT_EQ(lines[1], std::string((75 - std::string(c.title).size() - 9) / 2, ' ') + c.title + " Bulletin");
    EXPECT_NE(lines[4].find(std::string(" ") + c.word + "     \xBA"), std::string::npos);
    EXPECT_EQ(rankedNames(pair.plain), c.order);
    EXPECT_TRUE(anyLineHas(log, "(" + std::string(c.keyword) + ") " + c.title + " bulletin created"));
    // The colour file carries the same text.
    EXPECT_EQ(textLines(pair.colour).size(), lines.size());
  }
  // Screen: the step and the progress texts at the remembered position.
  const auto screen = run.console().lines();
  EXPECT_TRUE(anyLineHas(screen, "\xFE Generating Top Uploaders Bulletin"));
  EXPECT_TRUE(anyLineHas(screen, "  Reading User File  Sorting Users     "));
}

TEST(UserBulletins, TheSysopsRecordTakesPartWhenConfigRaSaysSo) {
  auto spec = test::Board::smallPlan();
  spec.excludeSysopFromRankings = false;
  BoardRun run(spec);
  writeUsers(run, fourUsers());
  ASSERT_EQ(run.run({"TOPUL"}), 0);
  // The sysop's 500 uploads now count and beat Bob's 30, while the other three keep their order.
  EXPECT_EQ(rankedNames(readPair(run, "TOPUL").plain),
            (std::vector<std::string>{"Sysop", "Bob", "Cy", "Ann"}));
}

TEST(UserBulletins, AOneRecordFileWithTheSysopLeftOutGivesAnEmptyTable) {
  BoardRun run;
  writeUsers(run, {{"Sysop", "", 5}});
  ASSERT_EQ(run.run({"TOPCALL"}), 0);
  const auto lines = textLines(readPair(run, "TOPCALL").plain);
  ASSERT_EQ(lines.size(), 7u);  // header block, top border, heading, separator, bottom
  // Column 5 holds the left border of a row, so a corner there shows that the table closes right
  // after the separator.
  EXPECT_EQ(lines[6].substr(5, 1), "\xC8");
}

TEST(UserBulletins, UsersWithoutAHandleHoldPlacesButAreNotPrinted) {
  BoardRun run;
  std::vector<TestUser> users{{"Sysop", "Boss"}};
  for (int i = 0; i < 100; ++i) users.push_back({"Nameless " + std::to_string(i), "", 1000 + i});
  users.push_back({"Visible", "Vee", 1});
  users.push_back({"Shown", "Shorty", 5000});
  writeUsers(run, users);
  // Besides the sysop, 102 users compete for 100 places. Shown with 5000 and the 99 nameless ones
  // with 1001 to 1099 fill them, so Nameless 0 with 1000 and Visible with 1 drop out. Were the
  // handle-less users skipped before ranking, Visible would be listed too.
  run.editConfiguration([](auto&, auto& r) {
    r.useHandlesInBulletins = 'Y';
    r.topLeastUsers = 100;
  });
  ASSERT_EQ(run.run({"TOPUL"}), 0);
  // "Visible" was pushed out by the handle-less users; "Shown" is listed by
  // its handle.
  EXPECT_EQ(rankedNames(readPair(run, "TOPUL").plain), (std::vector<std::string>{"Shorty"}));
}

TEST(UserBulletins, TopLeastUsersLimitsTheRows) {
  BoardRun run;
  std::vector<TestUser> users{{"Sysop"}};
  // The fourth value is the download counter, so the user's number is also the count that TOPDL
  // ranks.
  for (int i = 0; i < 500; ++i) users.push_back({"User " + std::to_string(i), "", 0, i});
  writeUsers(run, users);
  run.editConfiguration([](auto&, auto& r) { r.topLeastUsers = 10; });
  ASSERT_EQ(run.run({"TOPDL"}), 0);
  const auto names = rankedNames(readPair(run, "TOPDL").plain);
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names.front(), "User 499");
  EXPECT_EQ(names.back(), "User 490");
  // Rank 1 is at index 6, so rank 10 is at 15. Its two digits are padded with eight blanks to the
  // ten-wide column.
  EXPECT_NE(textLines(readPair(run, "TOPDL").plain)[15].find("\xBA 10        \xBA"), std::string::npos);
}

TEST(UserBulletins, AnIncompleteLastRecordIsNotRead) {
  BoardRun run;
  writeUsers(run, fourUsers());
  // 500 bytes of a fifth record, the counters included.
  auto ghost = makeUser({"Ghost", "", 99999, 99999, 9999, 99999}).encode();
  auto bytes = test::readFileBytes(run.hostPath(run.board.generated().usersBbs));
  // Ghost's 99999 uploads would lead the list if the 500 bytes were taken for a record, so its
  // absence proves that the tail is ignored.
  bytes.insert(bytes.end(), ghost.begin(), ghost.begin() + 500);
  test::writeFileBytes(run.hostPath(run.board.generated().usersBbs), bytes);
  ASSERT_EQ(run.run({"TOPUL"}), 0);
  EXPECT_EQ(rankedNames(readPair(run, "TOPUL").plain), (std::vector<std::string>{"Bob", "Cy", "Ann"}));
}

TEST(UserBulletins, FullAndDamagedNameFieldsShowAtMostThirtyFiveCharacters) {
  BoardRun run;
  writeUsers(run, {{"Sysop"}, {"Ann", "", 5}, {"Bob", "", 9}, {"Cy", "", 7}});
  // Bob's name fills its field without padding, Cy's length byte claims 200.
  const auto path = run.hostPath(run.board.generated().usersBbs);
  auto bytes = test::readFileBytes(path);
  // Records follow each other from the start of the file: the sysop is record 0 and Ann record 1,
  // which puts Bob at two record sizes and Cy at three. The name comes first in a record, as a
  // length byte and 35 characters.
  const std::size_t bob = 2 * radata::UserRecord::kSize, cy = 3 * radata::UserRecord::kSize;
  bytes[bob] = 35;
  // The letters run from B at k = 1 through Z and A to J at k = 35, so a lost or shifted character
  // would show in the row.
  for (std::size_t k = 1; k <= 35; ++k) bytes[bob + k] = static_cast<std::uint8_t>('A' + k % 26);
  bytes[cy] = 200;
  for (std::size_t k = 1; k <= 35; ++k) bytes[cy + k] = 'c';
  test::writeFileBytes(path, bytes);
  ASSERT_EQ(run.run({"TOPUL"}), 0);
  const auto lines = textLines(readPair(run, "TOPUL").plain);
  // Six lines above the rows, three rows and the bottom border make ten.
  ASSERT_EQ(lines.size(), 10u);
  std::string bobName;
  for (std::size_t k = 1; k <= 35; ++k) bobName += static_cast<char>('A' + k % 26);
  EXPECT_EQ(lines[6], "     \xBA 1         \xBA " + bobName + " \xBA 9         \xBA");
  EXPECT_EQ(lines[7], "     \xBA 2         \xBA " + std::string(35, 'c') + " \xBA 7         \xBA");
  EXPECT_EQ(lines[8].substr(0, 23), "     \xBA 3         \xBA Ann ");
  // The user file is only read.
  EXPECT_EQ(test::readFileBytes(path), bytes);
}

TEST(UserBulletins, NegativeCountersRankBelowZeroAndPrintWithTheirSign) {
  BoardRun run;
  writeUsers(run,
             {{"Sysop"}, {"Ann", "", 0, 0, 0, -5}, {"Bob", "", 0, 0, 0, 2}, {"Cy", "", 0, 0, 0, -999999999}});
  ASSERT_EQ(run.run({"LOWCALL", "TOPCALL"}), 0);
  EXPECT_EQ(rankedNames(readPair(run, "LOWCALL").plain), (std::vector<std::string>{"Cy", "Ann", "Bob"}));
  EXPECT_EQ(rankedNames(readPair(run, "TOPCALL").plain), (std::vector<std::string>{"Bob", "Ann", "Cy"}));
  const auto lines = textLines(readPair(run, "LOWCALL").plain);
  // With its sign the number is ten characters long and fills the column exactly, so the border
  // follows without a blank; -5 below gets eight blanks.
  EXPECT_NE(lines[6].find("\xBA -999999999\xBA"), std::string::npos) << lines[6];
  EXPECT_NE(lines[7].find("\xBA -5        \xBA"), std::string::npos) << lines[7];
}

TEST(UserBulletins, AMissingUserFileIsLoggedAndNoBulletinIsWritten) {
  BoardRun run;
  std::filesystem::remove(run.hostPath(run.board.generated().usersBbs));
  ASSERT_EQ(run.run({"LOWUL"}), 0);
  EXPECT_TRUE(anyLineHas(run.korvaLogLines(), "! (LOWUL) File not found - C:\\RA\\MSGBASE\\USERS.BBS"));
  EXPECT_FALSE(anyLineHas(run.korvaLogLines(), "bulletin created"));
  EXPECT_FALSE(pairExists(run, "LOWUL"));
}

// The number of the operation in which USERS.BBS is opened for writing.
std::uint64_t usersOpenOperation() {
  // A journal line begins with the operation's number and a blank, which is what stoull reads. The
  // number holds for another run only if that run does the same operations in the same order, so
  // the test using it starts from an equal board with the same task. Without a matching line the
  // result is 0, which the caller rejects.
  BoardRun probe;
  platform::FaultInjectingFileSystem counting(probe.files());
  EXPECT_EQ(probe.runWords({probe.configPath(), "TOPPOST"}, counting), 0);
  for (const auto& line : counting.journal())
    if (line.find("open-for-write") != std::string::npos && line.find("USERS.BBS") != std::string::npos)
      return std::stoull(line.substr(0, line.find(' ')));
  return 0;
}

TEST(UserBulletins, AUserFileThatCannotBeOpenedIsLoggedWithItsErrorCode) {
  const std::uint64_t at = usersOpenOperation();
  ASSERT_GT(at, 0u);
  BoardRun run;
  platform::FaultInjectingFileSystem failing(run.files());
  failing.failAt(at, 5);
  ASSERT_EQ(run.runWords({run.configPath(), "TOPPOST"}, failing), 0);
  EXPECT_TRUE(
      anyLineHas(run.korvaLogLines(), "! (TOPPOST) Error opening C:\\RA\\MSGBASE\\USERS.BBS - Error code 5"));
  EXPECT_FALSE(pairExists(run, "TOPPOST"));
}

TEST(UserBulletins, ADiskFullWhileWritingEndsTheRunWithoutClaimingTheBulletin) {
  // The first write to the plain file, found by a run without faults.
  std::uint64_t at = 0;
  {
    BoardRun probe;
    writeUsers(probe, fourUsers());
    platform::FaultInjectingFileSystem counting(probe.files());
    ASSERT_EQ(probe.runWords({probe.configPath(), "TOPUL"}, counting), 0);
    for (const auto& line : counting.journal()) {
      // The plain text is first written under the work name TOPUL.$AS. The loop stops at the first
      // such write, so the fault hits before any of the plain file is written.
      if (line.find(" write ") != std::string::npos && line.find("TOPUL.$AS") != std::string::npos) {
        at = std::stoull(line.substr(0, line.find(' ')));
        break;
      }
    }
  }
  ASSERT_GT(at, 0u);
  BoardRun run;
  // The same users as in the probe keep the operation numbers equal in both runs.
  writeUsers(run, fourUsers());
  platform::FaultInjectingFileSystem full(run.files());
  full.failAt(at, platform::dos::kDiskWrite);
  // Even a full disk leaves the exit code at 0; the failure shows in KORVA.ERR and in the missing
  // "created" line.
  ASSERT_EQ(run.runWords({run.configPath(), "TOPUL"}, full), 0);
  EXPECT_FALSE(anyLineHas(run.korvaLogLines(), "bulletin created"));
  EXPECT_NE(test::readFileText(run.board.hostRoot() / "KORVA.ERR").find("Disk full"), std::string::npos);
}

TEST(UserBulletins, ColourFileThatCannotBeCreatedEndsTheTaskBeforeThePlainFile) {
  BoardRun run;
  // A directory under the file's name makes its creation fail whatever rights the test runs with.
  // The exact error code is left open in the expected log line.
  std::filesystem::create_directories(run.hostPath(run.board.generated().bulletinDirectory + "TOPUL.ans"));
  ASSERT_EQ(run.run({"TOPUL"}), 0);
  const auto log = run.korvaLogLines();
  EXPECT_TRUE(anyLineHas(log, "! (TOPUL) Error creating C:\\RA\\KORVA\\BULLETIN\\TOPUL.ANS - Error code "));
  EXPECT_FALSE(anyLineHas(log, "bulletin created"));
  EXPECT_FALSE(run.hostExists(run.board.generated().bulletinDirectory + "TOPUL.asc"));
}

// The colour file, written first, is not put in place when the plain one
// fails: the bulletin a caller sees stays whole.
TEST(UserBulletins, PlainFileThatCannotBeCreatedLeavesTheOldColourFile) {
  BoardRun run;
  std::filesystem::create_directories(run.hostPath(run.board.generated().bulletinDirectory + "TOPUL.asc"));
  test::writeFileText(run.hostPath(run.board.generated().bulletinDirectory + "TOPUL.ans"), "old bulletin");
  ASSERT_EQ(run.run({"TOPUL"}), 0);
  const auto log = run.korvaLogLines();
  EXPECT_TRUE(anyLineHas(log, "! (TOPUL) Error creating C:\\RA\\KORVA\\BULLETIN\\TOPUL.ASC - Error code "));
  EXPECT_FALSE(anyLineHas(log, "bulletin created"));
  const auto colour = run.hostPath(run.board.generated().bulletinDirectory + "TOPUL.ans");
  EXPECT_EQ(test::readFileText(colour), "old bulletin");
  // The new colour text's work file must be gone as well, not just kept from replacing the old
  // bulletin.
  EXPECT_FALSE(run.hostExists(run.board.generated().bulletinDirectory + "TOPUL.$AN"));
}

TEST(UserBulletins, AMissingBulletinDirectoryFallsBackToTheSystemDirectory) {
  BoardRun run;
  writeUsers(run, fourUsers());
  std::filesystem::remove_all(run.hostPath(run.board.generated().bulletinDirectory));
  ASSERT_EQ(run.run({"TOPUL"}), 0);
  const auto log = run.korvaLogLines();
  // The fallback keeps the base name TOPUL and changes only the directory, so both files of the
  // pair land in the system directory.
  EXPECT_TRUE(anyLineHas(log, "! Invalid Top Uploaders bulletin, using C:\\RA\\KORVA\\TOPUL instead"));
  EXPECT_TRUE(anyLineHas(log, "(TOPUL) Top Uploaders bulletin created"));
  const auto plain = test::readFileText(run.hostPath("C:\\RA\\KORVA\\TOPUL.asc"));
  EXPECT_EQ(rankedNames(plain), (std::vector<std::string>{"Bob", "Cy", "Ann"}));
  EXPECT_TRUE(run.hostExists("C:\\RA\\KORVA\\TOPUL.ans"));
}

TEST(UserBulletins, APathWithAnExtensionGetsTheBulletinExtensionBehindIt) {
  BoardRun run;
  writeUsers(run, fourUsers());
  const std::string base = run.board.generated().bulletinDirectory + "TOPUL.TXT";
  run.editConfiguration([&](auto&, auto& r) { r.topUploadersBulletin.assign(base); });
  ASSERT_EQ(run.run({"TOPUL"}), 0);
  // The extension is appended, not exchanged: TOPUL.TXT becomes TOPUL.TXT.asc and TOPUL.TXT.ans.
  EXPECT_EQ(rankedNames(test::readFileText(run.hostPath(base + ".asc"))),
            (std::vector<std::string>{"Bob", "Cy", "Ann"}));
  EXPECT_TRUE(run.hostExists(base + ".ans"));
}

}  // namespace
}  // namespace korva::bulletins::testing
