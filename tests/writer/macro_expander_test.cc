// The macros of the listing-header template and the framed-line layout of
// a line in which one was replaced.
#include "korva/writer/macro_expander.h"

#include <gtest/gtest.h>

#include <string>

namespace korva::bulletins {
namespace {

const std::string kBar = "\xBA";

class MacroExpanderTest : public ::testing::Test {
 protected:
  MacroExpanderTest() {
    area.areaName.assign("Games");
    area.areaCost = 25;
    context.sysopName = "Sam Sysop";
    context.systemName = "Night Owl";
    context.areaNumber = 7;
    context.area = &area;
    context.statistics = {"12", "5000000000", "89"};
    context.now = DateTime{1996, 6, 15, 13, 5, 42, 0, 6};
  }

  // " ║" + text, padded with blanks so that the closing ║ is column 75.
  static std::string framed(const std::string& text) {
    std::string line = " " + kBar + text;
    line.resize(74, ' ');
    return line + kBar;
  }
  // The framed line re-centred around `value` (shorter than 70): the
  // borders stay at columns 2 and 75.
  static std::string framedResult(const std::string& value) {
    std::string line = std::string((75 - value.size()) / 2, ' ') + value;
    line.resize(75, ' ');
    line[1] = kBar[0];
    line[74] = kBar[0];
    return line;
  }

  std::string expand(const std::string& line) { return expandMacros(line, context); }

  radata::FileAreaRecord area;
  MacroContext context;
};

TEST_F(MacroExpanderTest, BlankAndMacroFreeLines) {
  EXPECT_EQ(expand(""), "");
  EXPECT_EQ(expand("      "), "");
  EXPECT_EQ(expand("No macros here   "), "No macros here");
  EXPECT_EQ(expand("x"), "x");
}

TEST_F(MacroExpanderTest, AMacroEndingTheLineIsNotRecognised) {
  EXPECT_EQ(expand("Files: %NUM"), "Files: %NUM");
  EXPECT_EQ(expand("Files: %NUM   "), "Files: %NUM");
}

TEST_F(MacroExpanderTest, OnlySysopMatchesInSmallLetters) {
  EXPECT_EQ(expand(framed("%sYsOp")), framedResult("Sam Sysop"));
  EXPECT_EQ(expand(framed("%bbs")), framed("%bbs"));
  EXPECT_EQ(expand(framed("%Area")), framed("%Area"));
}

TEST_F(MacroExpanderTest, AFramedLineIsRecentredBetweenItsBorders) {
  // Written out once in full: 1 blank, ║, 28 blanks, the text, 29 blanks, ║.
  EXPECT_EQ(expand(framed(" %BBS %AREA")),
            " " + kBar + std::string(28, ' ') + "Night Owl Games" + std::string(29, ' ') + kBar);
}

TEST_F(MacroExpanderTest, EveryMacroGivesItsValue) {
  const struct {
    const char* macro;
    const char* value;
  } cases[] = {
      {"%SYSOP", "Sam Sysop"},     {"%BBS", "Night Owl"},    {"%NUM", "12"},
      {"%BYTES", "5000000000"},    {"%AREA#", "7"},          {"%AREA", "Games"},
      {"%LDATE", "June 15, 1996"}, {"%SDATE", "06-15-1996"}, {"%12TIME", "01:05pm"},
      {"%24TIME", "13:05"},        {"%DLS", "89"},           {"%COST", "25"},
      {"%MEDIA", "HARD DISK"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(framed(c.macro)), framedResult(c.value)) << c.macro;
}

TEST_F(MacroExpanderTest, CostAndMediaFollowTheAreaAttributes) {
  area.areaAttributes = radata::FileAreaRecord::kFreeOfCharge | radata::FileAreaRecord::kOnCdRom;
  EXPECT_EQ(expand(framed("%COST %MEDIA")), framedResult("FREE CD-ROM"));
  area.areaAttributes = 0x40;  // other bits do not count
  EXPECT_EQ(expand(framed("%COST %MEDIA")), framedResult("25 HARD DISK"));
}

TEST_F(MacroExpanderTest, AreaNumberIsTriedBeforeAreaName) {
  EXPECT_EQ(expand(framed("%AREA# %AREA")), framedResult("7 Games"));
  EXPECT_EQ(expand(framed("%AREA %AREA#")), framedResult("Games 7"));
}

TEST_F(MacroExpanderTest, EachMacroIsReplacedAtItsFirstOccurrenceOnly) {
  EXPECT_EQ(expand(framed("%NUM/%NUM")), framedResult("12/%NUM"));
}

TEST_F(MacroExpanderTest, AnUnframedLineIsCutToItsLengthAndGetsItsOwnCharactersBack) {
  // "%NUM %NUM." is laid out as a frame: column 2 ('N') and column 10 ('.')
  // are put back over the centred text "1  %NUM".
  EXPECT_EQ(expand("%NUM %NUM."), " N" + std::string(7, ' ') + "." + std::string(24, ' ') + "1  %NUM");
}

TEST_F(MacroExpanderTest, LongLinesFullOfMacrosStayWithinTwoHundredFiftyFiveCharacters) {
  std::string line;
  while (line.size() < 250) line += "%SYSOP%BBS%LDATE";
  line.resize(254);
  line += kBar;
  const std::string out = expand(line);
  EXPECT_EQ(out.size(), 255u);  // the original length
  EXPECT_EQ(out.back(), kBar[0]);
  // Column 2 is the frame: the 'a' of the sysop's name there is blanked and
  // the line's own second character put back.
  EXPECT_EQ(out.substr(0, 9), "SSm Sysop");
  EXPECT_NE(out.find("Night Owl"), std::string::npos);
  EXPECT_NE(out.find("June 15, 1996"), std::string::npos);
  EXPECT_EQ(expand(std::string(255, 'y') + "zz"), std::string(255, 'y'));
}

TEST(MacroTexts, TwelveHourClockIsTrue) {
  const struct {
    int hour, minute;
    const char* text;
  } cases[] = {
      {0, 10, "12:10am"},  {9, 7, "09:07am"},  {11, 59, "11:59am"}, {12, 0, "12:00pm"},
      {12, 30, "12:30pm"}, {13, 5, "01:05pm"}, {23, 59, "11:59pm"},
  };
  for (const auto& c : cases) {
    DateTime t;
    t.hour = c.hour;
    t.minute = c.minute;
    EXPECT_EQ(twelveHourText(t), c.text) << c.hour << ":" << c.minute;
  }
}

TEST(MacroTexts, DatesAndTwentyFourHourTime) {
  EXPECT_EQ(longDateText(DateTime{2001, 1, 5}), "January 5, 2001");
  EXPECT_EQ(longDateText(DateTime{1999, 12, 31}), "December 31, 1999");
  EXPECT_EQ(shortDateText(DateTime{2001, 1, 5}), " 01-05-2001 ");
  EXPECT_EQ(shortDateText(DateTime{2001, 1, 5}).size(), 12u);
  DateTime t;
  t.hour = 7;
  t.minute = 3;
  EXPECT_EQ(twentyFourHourText(t), "07:03");
}

}  // namespace
}  // namespace korva::bulletins
