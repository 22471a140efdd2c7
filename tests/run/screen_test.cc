/*
 * Checks what the screen routines write, using a console that records writes, colours, cursor and
 * cells. The tests compare the sequence of writes, the finished lines or the cells, whichever
 * shows the behaviour in question.
 */
#include "korva/run/screen.h"

#include <gtest/gtest.h>

#include "support/recording_console.h"

namespace korva::test {
namespace {

using Write = RecordingConsole::Write;

// Reduces the writes to pairs of colour and text, in order, so that one comparison covers the
// whole sequence.
std::vector<std::pair<std::uint8_t, std::string>> writesOf(const RecordingConsole& c) {
  std::vector<std::pair<std::uint8_t, std::string>> out;
  for (const Write& w : c.writes()) out.emplace_back(w.colour, w.text);
  return out;
}

TEST(Screen, StepHeadingIsAnEmptyLineAWhiteMarkAndGreyTextLeftOpen) {
  RecordingConsole c;
  // A colour that showStep does not use itself: it shows that the open line is ended before the
  // colour changes.
  c.setColour(run::colour::kYellow);
  run::showText(c, "before");
  run::showStep(c, "Packing File Database");
  const std::vector<std::pair<std::uint8_t, std::string>> expected{
      {run::colour::kYellow, "before"},
      {run::colour::kYellow, ""},  // showLine("") ends the open line
      {run::colour::kWhite, "\xFE"},
      {run::colour::kGrey, " Packing File Database "}};
  EXPECT_EQ(writesOf(c), expected);
  EXPECT_EQ(c.lines(), (std::vector<std::string>{"before", "\xFE Packing File Database "}));
  EXPECT_EQ(c.colour(), run::colour::kGrey);
}

TEST(Screen, CounterWritesInPlaceAndReturnsToItsPosition) {
  RecordingConsole c;
  run::showStep(c, "Alphabetizing");
  const int column = c.cursorColumn();
  const int row = c.cursorRow();
  run::showCounter(c, column, row, "12");
  EXPECT_EQ(c.cursorColumn(), column);
  EXPECT_EQ(c.cursorRow(), row);
  run::showCounter(c, column, row, "7");
  const auto cells = c.cells();
  std::string shown;
  // Cells lie row by row, 80 to a row, while cursor positions count from 1: row 2, column 17 is
  // cell 96. Nine cells cover "(12)" and its five blanks, so a leftover ")" would be seen.
  for (int i = 0; i < 9; ++i) shown.push_back(static_cast<char>(cells[(row - 1) * 80 + column - 1 + i].ch));
  EXPECT_EQ(shown, "(7)      ");  // five blanks wipe what a longer count left
}

TEST(Screen, BannerWithAndWithoutSystemInformation) {
  RecordingConsole c;
  run::showBanner(c, true, "Operating System: Linux 6.1", 655360);
  EXPECT_EQ(c.lines(),
            (std::vector<std::string>{"Korva Toolkit 2.10 22-Apr-93 * For Use With RemoteAccess 2.00", "",
                                      "Operating System: Linux 6.1", "Free Memory: 655360 bytes", ""}));
  EXPECT_EQ(c.colourOf("Korva Toolkit"), run::colour::kGreen);
  EXPECT_EQ(c.colourOf("Free Memory"), run::colour::kGrey);
  EXPECT_EQ(c.clears(), 1);

  RecordingConsole plain;
  // With false, neither the system text nor the memory figure may appear.
  run::showBanner(plain, false, "unused", 1);
  EXPECT_EQ(plain.lines(),
            (std::vector<std::string>{"Korva Toolkit 2.10 22-Apr-93 * For Use With RemoteAccess 2.00", ""}));
  EXPECT_EQ(plain.colour(), run::colour::kGrey);
}

TEST(Screen, HeadingAndDoneOfTheStartUpChecks) {
  RecordingConsole c;
  run::showHeading(c, " Reading CONFIG.RA... ");
  run::showDone(c);
  EXPECT_EQ(c.lines(), (std::vector<std::string>{"\xFE Reading CONFIG.RA... Done"}));
  EXPECT_EQ(c.colourOf("Reading"), run::colour::kWhite);
  EXPECT_EQ(c.colourOf("Done"), run::colour::kWhite);
}

}  // namespace
}  // namespace korva::test
