// The pieces every bulletin is made of: colour sequences, centring, the box
// borders of both geometries, heading rows and table rows.
#include "korva/writer/bulletin_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace korva::bulletins {
namespace {

// Column (1-based) -> character of a plain line.
char at(const std::string& line, std::size_t column) { return line.at(column - 1); }

// Codes 0 to 7 are the normal colours and 8 to 15 the same ones in bold, so 9 is 1 with "1;" in
// place of "0;". The digits do not follow the code: 1 (blue) gives 34 and 4 (red) gives 31. Code 7
// is a plain reset, and 16 clears the screen and moves the cursor home.
TEST(ColourSequence, EveryCodeGivesItsEscapeSequence) {
  const struct {
    int code;
    const char* sequence;
  } cases[] = {
      {0, "\033[0;30m"},  {1, "\033[0;34m"},     {2, "\033[0;32m"},  {3, "\033[0;36m"},  {4, "\033[0;31m"},
      {5, "\033[0;35m"},  {6, "\033[0;33m"},     {7, "\033[0m"},     {8, "\033[1;30m"},  {9, "\033[1;34m"},
      {10, "\033[1;32m"}, {11, "\033[1;36m"},    {12, "\033[1;31m"}, {13, "\033[1;35m"}, {14, "\033[1;33m"},
      {15, "\033[1;37m"}, {16, "\033[2J\033[H"},
  };
  for (const auto& c : cases) EXPECT_EQ(colourSequence(c.code), c.sequence) << "code " << c.code;
  // Codes outside 0 to 16 give no sequence at all, on either side of the range.
  EXPECT_EQ(colourSequence(17), "");
  EXPECT_EQ(colourSequence(-1), "");
}

TEST(HeaderLine, CentresShortTextsOnSeventyFiveColumnsAndLeavesLongOnesAlone) {
  // The indent is (75 - length) / 2 rounded down, here 75 / 2 = 37, and nothing is added behind
  // the text.
  EXPECT_EQ(headerLine("").plain, std::string(37, ' '));
  EXPECT_EQ(headerLine(std::string(69, 'x')).plain, "   " + std::string(69, 'x'));
  // The limit is 70: 69 characters still get (75 - 69) / 2 = 3 blanks, while 70 get none, although
  // the formula would give 2.
  EXPECT_EQ(headerLine(std::string(70, 'x')).plain, std::string(70, 'x'));
  EXPECT_EQ(headerLine("Top Callers Bulletin").plain, std::string(27, ' ') + "Top Callers Bulletin");
  const PairLine line = headerLine("abc");
  EXPECT_EQ(line.colour, "\033[0;32m" + line.plain);
}

// The characters are the double-line box drawings of code page 437, and the three borders differ
// only in their corners and tees.
TEST(BorderLine, RankedBoxHasItsCornersAndTeesAtTheirColumns) {
  const struct {
    Border border;
    char left, inner, right;
  } cases[] = {
      {Border::kTop, '\xC9', '\xCB', '\xBB'},
      {Border::kSeparator, '\xCC', '\xCE', '\xB9'},
      {Border::kBottom, '\xC8', '\xCA', '\xBC'},
  };
  for (const auto& c : cases) {
    const PairLine line = borderLine(kRankedBox, c.border);
    ASSERT_EQ(line.plain.size(), 68u);
    EXPECT_EQ(line.plain.substr(0, 5), "     ");
    for (std::size_t col = 6; col <= 68; ++col) {
      // Borders at 6, 18, 56 and 68 leave 11, 37 and 11 columns between them: one blank each plus
      // fields of 10, 36 and 10.
      const char expected = col == 6                   ? c.left
                            : col == 68                ? c.right
                            : (col == 18 || col == 56) ? c.inner
                                                       : '\xCD';
      EXPECT_EQ(at(line.plain, col), expected) << "column " << col;
    }
    std::string colour = "\033[1;37m" + line.plain;
    // Only the bottom border resets the colour, so bright white stays in force after the other
    // two.
    if (c.border == Border::kBottom) colour += "\033[0m";
    EXPECT_EQ(line.colour, colour);
  }
}

TEST(BorderLine, WideBoxSpansSeventyNineColumnsWithTheCallersInnerBorders) {
  // The inner borders are given as absolute columns, and this box has no left margin, so its
  // border starts in column 1.
  for (auto [inner1, inner2] : {std::pair<std::size_t, std::size_t>{36, 56}, {47, 62}}) {
    const PairLine line = borderLine(wideBox(inner1, inner2), Border::kSeparator);
    ASSERT_EQ(line.plain.size(), 79u);
    EXPECT_EQ(at(line.plain, 1), '\xCC');
    EXPECT_EQ(at(line.plain, 79), '\xB9');
    for (std::size_t col = 2; col < 79; ++col)
      EXPECT_EQ(at(line.plain, col), (col == inner1 || col == inner2) ? '\xCE' : '\xCD') << col;
  }
}

TEST(TableRow, PadsAndCutsEachFieldToItsWidth) {
  const PairLine row = tableRow("1", 10, std::string(40, 'N'), 36, "-17", 10);
  EXPECT_EQ(row.plain, "\xBA 1         \xBA " + std::string(36, 'N') + "\xBA -17       \xBA");
  // The 7 are four borders and the blank after each of the first three.
  EXPECT_EQ(row.plain.size(), 10u + 36 + 10 + 7);
  // The blank behind a border keeps the border's colour. The padding of a field belongs to the
  // field, and the row ends without a reset.
  EXPECT_EQ(row.colour, "\033[1;37m\xBA \033[1;34m1         \033[1;37m\xBA \033[1;33m" +
                            std::string(36, 'N') + "\033[1;37m\xBA \033[1;33m-17       \033[1;37m\xBA");
}

// In the ranked row the colour returns to white right after "Calls", before its padding, unlike in
// the two fixed headings.
TEST(HeadingRows, RankedAndWideHeadingsAsTheBulletinsShowThem) {
  const PairLine ranked = rankedHeadingRow("Calls");
  EXPECT_EQ(ranked.plain, "     \xBA Rank      \xBA Name                                \xBA Calls     \xBA");
  EXPECT_EQ(
      ranked.colour,
      "\033[1;37m     \xBA\033[1;35m Rank      \033[1;37m\xBA\033[1;35m Name                                "
      "\033[1;37m\xBA\033[1;35m Calls\033[1;37m     \xBA");
  // The heading row sits between the ranked borders.
  const std::string top = borderLine(kRankedBox, Border::kTop).plain;
  for (std::size_t col : {6u, 18u, 56u, 68u}) EXPECT_EQ(at(ranked.plain, col), '\xBA') << col;
  EXPECT_EQ(ranked.plain.size(), top.size());

  // The wide headings are used as given, without padding, so the caller supplies the blanks that
  // fit the box. The first border has no colour sequence and takes the colour left by the line
  // above.
  const PairLine wide = wideHeadingRow(" A  ", " B ", " C");
  EXPECT_EQ(wide.plain, "\xBA A  \xBA B \xBA C\xBA");
  EXPECT_EQ(wide.colour,
            "\xBA\033[1;35m A  \033[1;37m\xBA\033[1;35m B \033[1;37m\xBA\033[1;35m C\033[1;37m\xBA");
}

TEST(CutToLine, TextsStopAtTwoHundredFiftyFiveCharacters) {
  // The last 45 of the 300 characters are dropped.
  EXPECT_EQ(cutToLine(std::string(300, 'a')).size(), 255u);
  EXPECT_EQ(cutToLine("short"), "short");
}

}  // namespace
}  // namespace korva::bulletins
