/*
 * Checks the text helpers by comparing exact results for fixed inputs, with the weight on the
 * edges: empty strings, texts already at or over a width, bytes above 0x7F and dots in directory
 * names. The tests share no state and touch no files, so they can run in any order. The path cases
 * sit in one table that a single loop walks.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(UpperCase, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(upperCase("c:\\ra\\korva.cfg"), "C:\\RA\\KORVA.CFG");
  // Code page 437 letters (0x84 a-umlaut, 0x81 u-umlaut) stay as they are.
  EXPECT_EQ(upperCase("m\x84rz \x81{z}"), "M\x84RZ \x81{Z}");
  EXPECT_EQ(upperCase(""), "");
}

TEST(Trim, RemovesEveryLeadingOrTrailingCopyOfTheCharacter) {
  EXPECT_EQ(trimLeft("  a b  ", ' '), "a b  ");
  EXPECT_EQ(trimRight("  a b  ", ' '), "  a b");
  EXPECT_EQ(trimLeft("0007", '0'), "7");
  EXPECT_EQ(trimRight("----", '-'), "");
  EXPECT_EQ(trimLeft("", ' '), "");
}

TEST(Pad, GivesExactlyTheWidthAndCutsToTheFirstCharacters) {
  EXPECT_EQ(padRight("ab", '.', 5), "ab...");
  EXPECT_EQ(padLeft("ab", ' ', 5), "   ab");
  EXPECT_EQ(padLeft("12345", ' ', 3), "123");
  EXPECT_EQ(padRight("12345", ' ', 3), "123");
  EXPECT_EQ(padRight("", '-', 0), "");
  EXPECT_EQ(repeatChar('=', 4), "====");
}

// The indent is (75 - length) / 2, rounded down: 1 character gives 37, 69 characters give 3. A
// text of 70 gets none although the formula would give 2, so the cut-off lies between 69 and 70.
TEST(CentreText, IndentsShortTextsByHalfOfWhatIsLeftOf75) {
  EXPECT_EQ(centreText("x"), std::string(37, ' ') + "x");
  EXPECT_EQ(centreText(std::string(69, 'a')), "   " + std::string(69, 'a'));
  EXPECT_EQ(centreText(std::string(70, 'a')), std::string(70, 'a'));
  EXPECT_EQ(centreText(""), std::string(37, ' '));
}

TEST(TwoDigits, PadsOneCharacterTexts) {
  EXPECT_EQ(twoDigits("7"), "07");
  EXPECT_EQ(twoDigits("12"), "12");
  EXPECT_EQ(twoDigits("123"), "123");
  EXPECT_EQ(twoDigits(5u), "05");
  EXPECT_EQ(twoDigits(93u), "93");
}

TEST(Bits, CountFromTheLeastSignificant) {
  EXPECT_EQ(setBit(0, 0), 0x01);
  EXPECT_EQ(setBit(0x01, 7), 0x81);
  EXPECT_TRUE(testBit(0x80, 7));
  EXPECT_FALSE(testBit(0x80, 6));
}

TEST(ReplaceExtension, ChangesOnlyTheLastComponent) {
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  };
  // Dots in a directory name must not be taken for the extension, with either kind of slash:
  // C:\RA.DIR\KORVA gains .NEW at its end. A name that starts with a dot keeps it, so .korva
  // becomes .korva.NEW.
  const Case cases[] = {
      {"C:\\RA\\KORVA\\KORVA.SYS", ".NEW", "C:\\RA\\KORVA\\KORVA.NEW"},
      {"c:\\ra\\korva\\korva.sys", ".NEW", "c:\\ra\\korva\\korva.NEW"},
      {"C:\\RA.DIR\\KORVA.CFG", ".NEW", "C:\\RA.DIR\\KORVA.NEW"},
      {"C:\\RA.DIR\\KORVA", ".NEW", "C:\\RA.DIR\\KORVA.NEW"},
      {"KORVA", ".$$$", "KORVA.$$$"},
      {"KORVA.TAR.GZ", ".NEW", "KORVA.NEW"},  // cut at the first dot of the name
      {"/home/sysop/.dosemu/drive_c/korva.cfg", ".NEW", "/home/sysop/.dosemu/drive_c/korva.NEW"},
      {"/home/sysop/.dosemu/korva", ".NEW", "/home/sysop/.dosemu/korva.NEW"},
      {"/home/sysop/.korva", ".NEW", "/home/sysop/.korva.NEW"},
      {"D:KORVA.CFG", ".ZIP", "D:KORVA.ZIP"},
      {"D:\\FILES\\ALLFILES.LST", "", "D:\\FILES\\ALLFILES"},
  };
  for (const Case& c : cases) EXPECT_EQ(replaceExtension(c.path, c.extension), c.expected) << c.path;
}

}  // namespace
}  // namespace korva
