/*
 * Drives korva command lines through BoardRun and checks what lands on its console: the two help
 * pages that `?` shows, and the usage and version texts of `--help` and `--version`. The wording
 * of the pages is pinned as literals in one test, while the others take the lines from helpPageOne
 * and helpPageTwo. Where one test needs several screens it makes a new BoardRun for each, so that
 * text of an earlier command cannot satisfy a later check.
 */
#include "korva/program/help_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "korva/run/screen.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

constexpr std::string_view kBannerLine = "Korva Toolkit 2.10 22-Apr-93 * For Use With RemoteAccess 2.00";

// The screen is compared as one whole list, so a missing blank line, an extra line or a changed
// order fails as well as a wrong text.
TEST(HelpPages, QuestionMarkShowsBothPagesAndEndsWithZero) {
  BoardRun r;
  EXPECT_EQ(r.runWords({"?"}), 0);
  const auto lines = r.console().lines();
  // Start-up banner with system information, then page one, the prompt and
  // page two, each page under a banner without system information.
  std::vector<std::string> expected{
      std::string(kBannerLine), "", "Operating System: Linux 6.1.0-test", "Free Memory: 123456789 bytes", "",
      std::string(kBannerLine), ""};
  for (auto l : program::helpPageOne()) expected.emplace_back(l);
  // The prompt stays on the screen between the pages and keeps its trailing space, which the exact
  // comparison needs.
  expected.emplace_back("Press any key for more... ");
  expected.emplace_back(kBannerLine);
  expected.emplace_back("");
  for (auto l : program::helpPageTwo()) expected.emplace_back(l);
  EXPECT_EQ(lines, expected);
  // One key is read, between the pages; the run ends after page two without waiting for another.
  EXPECT_EQ(r.console().keyReads(), 1);
  EXPECT_EQ(r.console().colourOf("Press any key"), run::colour::kWhite);
  EXPECT_EQ(r.console().colourOf("PACK          :"), run::colour::kGrey);
  // The white of the prompt must not outlast it: page two is grey again, and grey is also the
  // colour the run leaves behind.
  EXPECT_EQ(r.console().colour(), run::colour::kGrey);
  EXPECT_TRUE(r.console().cursorVisible());
  // Nothing is logged.
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());
  EXPECT_FALSE(r.hostExists(r.board.generated().korvaLog));
  // An ordinary run creates KORVA.DAT in its start directory when there is none, so its absence
  // shows that the help ended before that step.
  EXPECT_FALSE(r.hostExists("C:\\KORVA.DAT"));
}

TEST(HelpPages, PagesHoldTheirTwentyLinesAsWritten) {
  const std::vector<std::string_view> one{
      "KORVA  <config file> ... To use options enabled in configuration file",
      "KORVA <config file> <parameters> ... To use selected options",
      "",
      "CLEAN     : Clean up the location field of each user record",
      "ADDHEAD   : Add headers to file listings",
      "ABC       : Alphabetize file listings",
      "DLCOUNT   : Update download counters for downloaded files",
      "FREQCOUNT : Update download counters for file requests",
      "ALLFILEx  : Create Allfiles listing(s) - x is the number of the listing",
      "NEWFILEx  : Create Newfiles listing(s) - x is the number of the listing",
      "SCANx     : Scan files for viruses - x is the method: A or B - see docs",
      "REARC     : Re-archive files",
      "MSGACT    : Generate report of message base usage",
      "FILERPT   : Generate report of file areas",
      "DAILY     : Perform daily maintenance - DAILY.CTL",
      "WEEKLY    : Perform weekly maintenance - WEEKLY.CTL",
      "MONTHLY   : Perform monthly maintenance - MONTHLY.CTL",
      "ARCLOG    : Archive logfile(s)",
      "BAK       : Create .BAK files of file database",
      "RESTORE   : Restore file database from .BAK files - parameter only",
  };
  const std::vector<std::string_view> two{
      "PACK          : Pack the file database",
      "SWITCH        : Switch defined menus/textfiles - MENSCR.CTL",
      "BACKUP        : Back up user files (USERS*.BBS)",
      "COMMENT       : Add comments to ARJ and ZIP files",
      "KILLORP       : Mark orphaned file entries for deletion",
      "ADDMSNG       : Add orphaned files to file listings",
      "XDAYS         : Kill files X days old",
      "XDAYSDL       : Kill files X days old if not downloaded",
      "KILLOLD       : Kill Old Files When New TICs Arrive",
      "UPLOAD        : Post message to users who have uploaded",
      "CARRIER       : Post message to users who drop carrier",
      "NEWUSER       : Post message to new wsers",
      "ULREPORT      : Generate report of daily uploads",
      "DLREPORT      : Generate report of daily downloads",
      "TOP(LOW)FILE  : Create top/low files bulletin",
      "TOP(LOW)UL    : Create top/low uploaders bulletin",
      "TOP(LOW)DL    : Create top/low downloaders bulletin",
      "TOP(LOW)POST  : Create top/low message posters bulletin",
      "TOP(LOW)CALL  : Create top/low callers bulletin",
      "KILLHEAD      : Remove headers from file listings - parameter only",
  };
  const auto pageOne = program::helpPageOne();
  const auto pageTwo = program::helpPageTwo();
  // Copied into vectors, both sides have the same type, and equality covers the number of lines,
  // their order and every space of the column layout.
  EXPECT_EQ(std::vector<std::string_view>(pageOne.begin(), pageOne.end()), one);
  EXPECT_EQ(std::vector<std::string_view>(pageTwo.begin(), pageTwo.end()), two);
}

// As a DOS wildcard `?` stands for one character, so the file X in the start directory matches it.
// The word is then taken as a configuration path: the run fails with 1, and the message names the
// `?` as typed, not X.
TEST(HelpPages, AOneLetterFileNamedByTheQuestionMarkTurnsItIntoAConfigurationPath) {
  BoardRun r;
  writeFileText(r.board.hostRoot() / "X", "not a configuration");
  EXPECT_EQ(r.runWords({"?"}), 1);
  EXPECT_TRUE(anyLineHas(r.console().lines(), "Error occurred while trying to open ?"));
  EXPECT_FALSE(anyLineHas(r.console().lines(), "Press any key"));
}

TEST(LinuxUsage, HelpAndVersionGoToStandardOutputWithZero) {
  BoardRun r;
  EXPECT_EQ(r.runWords({"--help"}), 0);
  const auto lines = r.console().lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Usage: korva CONFIG [KEYWORD...]");
  // Every keyword of the table is listed, IMPORTALL included.
  for (std::string_view k : {"RESTORE", "IMPORTALL", "KILLHEAD", "ALLFILE5", "LOWCALL", "MONTHLY"})
    EXPECT_TRUE(anyLineHas(lines, k)) << k;
  // The usage text comes without the start-up banner that the `?` pages carry.
  EXPECT_FALSE(anyLineHas(lines, "Korva Toolkit 2.10 22-Apr-93 * For Use"));
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());

  // The command that the usage text gives for the help pages shows them.
  auto helpLine = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("show the two help pages") != l.npos;
  });
  ASSERT_NE(helpLine, lines.end());
  // What stands before the description on that line is the command itself. It is split at blanks,
  // and the placeholder CONFIG becomes the path of the board's real configuration, so the
  // documented command can be run as it is written.
  std::istringstream words(helpLine->substr(0, helpLine->find("show the two help pages")));
  std::vector<std::string> command;
  for (std::string w; words >> w;) command.push_back(w == "CONFIG" ? r.configPath() : w);
  ASSERT_FALSE(command.empty());
  EXPECT_EQ(command.front(), "korva");
  BoardRun h;
  // The first word is the program's name; runWords takes just the words after it.
  EXPECT_EQ(h.runWords(std::vector<std::string>(command.begin() + 1, command.end())), 0);
  // Index 3 is the CLEAN line of page one and index 19 the KILLHEAD line that closes page two, so
  // finding both shows that the command got past the prompt.
  EXPECT_TRUE(anyLineHas(h.console().lines(), program::helpPageOne()[3])) << *helpLine;
  EXPECT_TRUE(anyLineHas(h.console().lines(), program::helpPageTwo()[19])) << *helpLine;

  BoardRun v;
  EXPECT_EQ(v.runWords({"--version"}), 0);
  ASSERT_EQ(v.console().lines().size(), 1u);
  // rfind from position 0 can match only at the start, so this tests a prefix and leaves the rest
  // of the line open.
  EXPECT_EQ(v.console().lines()[0].rfind("korva 2.10", 0), 0u);
}

}  // namespace
}  // namespace korva::test
