/*
 * Checks the text rules for DOS names and paths, without touching a disk. Names are matched
 * against wildcard patterns field by field, eight characters and three, regardless of case. Paths
 * are split into drive, root and components, joined, and given new extensions. Two name filters
 * differ in purpose: isDosName() demands the 8.3 form, while isSafeFileName() only demands a
 * single component that cannot leave its directory.
 */
#include "platform/dos_name.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/dos_path.h"

namespace korva::platform {
namespace {

TEST(DosName, WildcardMatchingFollowsDosFieldRules) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // Short fields behave as if padded with blanks, and "?" also matches a blank: "A?" takes A and
  // AB, but ABC fails because its third character meets a blank. "*" fills the rest of its own
  // field only, so a lone "*" leaves the extension empty and rejects FILES.RA.
  const Case cases[] = {
      {"FILES.RA", "*.*", true},
      {"README", "*.*", true},
      {"readme", "*", true},
      {"FILES.RA", "*", false},
      {"FILES.RA", "*.", false},
      {"README", "*.", true},
      {"files.ra", "FILES.RA", true},
      {"FILES.RB", "FILES.RA", false},
      {"A", "A?", true},
      {"AB", "A?", true},
      {"ABC", "A?", false},
      {"logtemp.17", "logtemp.*", true},
      {"LOGTEMP", "logtemp.*", true},
      {"logtemp1.17", "logtemp.*", false},
      {"korva12.swp", "korva*.swp", true},
      {"KORVA.SWP", "korva*.swp", true},
      {"korva1.swx", "korva*.swp", false},
      {"TOP3.$$$", "top*.$$$", true},
      {"FDB12.HDR", "FDB?.HDR", false},
      {"FDB1.HDR", "FDB?.HDR", true},
      {"ABCXYZ.TXT", "A*Z.TXT", true},             // after "*" the rest of the field is ignored
      {"LONGFILE.TXT", "LONGFILENAME.TXT", true},  // a pattern field is cut to its width
      {"X.ZIP", "*.ZI?", true},
      {"X.ZI", "*.ZI?", true},
      {"X.Z", "*.ZI?", false},
      {".", "*.*", true},
      {"..", "*.*", true},
      {".", "*", true},
      {".", "A*.*", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(matchesDosPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(DosName, EveryDosNameMatchesItselfInAnyCaseAndStarDotStar) {
  std::mt19937 random(83);
  const std::string chars = "ABCXYZabcxyz0189_-$~!";
  for (int round = 0; round < 3000; ++round) {
    std::string name(1 + random() % 8, 'A');
    for (char& c : name) c = chars[random() % chars.size()];
    if (random() % 2) {
      name += '.';
      for (std::size_t n = 1 + random() % 3; n > 0; --n) name += chars[random() % chars.size()];
    }
    // Stops the test at an invalid name, since the matches below are promised only for valid ones.
    ASSERT_TRUE(isDosName(name)) << name;
    EXPECT_TRUE(matchesDosPattern(name, "*.*")) << name;
    EXPECT_TRUE(matchesDosPattern(name, dosUpper(name))) << name;
    EXPECT_TRUE(matchesDosPattern(dosUpper(name), name)) << name;
    // A name never matches a pattern one character longer than it.
    std::string longer = name;
    auto dot = longer.find('.');
    // Q is added only while the base has room. For AB.C the pattern ABQ.C sets Q against a blank
    // and fails; after eight characters the Q would be cut off and the pattern would still match.
    if (dot == std::string::npos ? longer.size() < 8 : dot < 8) {
      longer.insert(dot == std::string::npos ? longer.size() : dot, "Q");
      EXPECT_FALSE(matchesDosPattern(name, longer)) << name << " ~ " << longer;
    }
  }
}

TEST(DosName, APatternMatchesEveryNameWhenItsMaskIsAllWildcards) {
  for (const char* all : {"*.*", "????????.???", "*X.*", "*.*;", "?*.*", "*.*.ZIP", "*.???"})
    EXPECT_TRUE(matchesEveryDosName(all)) << all;
  for (const char* some : {"*", "*.", "*.ZIP", "???????.???", "A*.*", "*.??", "FILE.ZIP"})
    EXPECT_FALSE(matchesEveryDosName(some)) << some;
}

TEST(DosName, EightDotThreeFilter) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"FILES.RA", true},   {"files.ra", true},  {"FDB1234.HDR", true},  {"ABCDEFGH.IJK", true},
      {"ABCDEFGHI", false}, {"ABC.DEFG", false}, {"A.B.C", false},       {".profile", false},
      {"NAME.", false},     {"", false},         {"HAS SPACE", false},   {"TOP1.$$$", true},
      {"A+B.TXT", false},   {"A~1.TXT", true},   {"caf\xC3\xA9", false}, {".", false},
      {"..", false},        {"{X}.(Y)", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isDosName(c.name), c.valid) << c.name;
}

// Both slashes separate components, "." is dropped and ".." is kept for the caller to resolve. A
// leading forward slash marks a host path, whereas a leading backslash is only a rooted DOS path.
// D:WORK has a drive but no root.
TEST(DosPath, SplitRecognisesDrivesRootsAndHostPaths) {
  auto p = splitDosPath("c:\\RA/Files\\.\\X.HDR");
  ASSERT_TRUE(p.drive.has_value());
  EXPECT_EQ(*p.drive, 'C');
  EXPECT_TRUE(p.rooted);
  EXPECT_FALSE(p.hostPath);
  EXPECT_EQ(p.components, (std::vector<std::string>{"RA", "Files", "X.HDR"}));

  auto host = splitDosPath("/srv/bbs");
  EXPECT_TRUE(host.hostPath);
  EXPECT_TRUE(host.rooted);
  EXPECT_FALSE(host.drive.has_value());

  auto rootOfCurrent = splitDosPath("\\RA\\..\\X");
  EXPECT_TRUE(rootOfCurrent.rooted);
  EXPECT_FALSE(rootOfCurrent.hostPath);
  EXPECT_EQ(rootOfCurrent.components, (std::vector<std::string>{"RA", "..", "X"}));

  auto driveRelative = splitDosPath("D:WORK");
  EXPECT_EQ(*driveRelative.drive, 'D');
  EXPECT_FALSE(driveRelative.rooted);
}

TEST(DosPath, JoinUsesExactlyOneBackslash) {
  EXPECT_EQ(joinDosPath("C:\\RA", "X"), "C:\\RA\\X");
  EXPECT_EQ(joinDosPath("C:\\RA\\", "X"), "C:\\RA\\X");
  EXPECT_EQ(joinDosPath("C:\\RA\\", "\\X"), "C:\\RA\\X");
  EXPECT_EQ(joinDosPath("C:\\", "logtemp.5"), "C:\\logtemp.5");
  EXPECT_EQ(joinDosPath("", "X"), "X");
  // No backslash goes in after a bare drive or an empty directory: C:X is relative to the current
  // directory of drive C, and C:\X would name another place.
  EXPECT_EQ(joinDosPath("C:", "X"), "C:X");
}

TEST(DosPath, PartsAndExtensions) {
  EXPECT_EQ(dosFileName("C:\\RA\\FILES.RA"), "FILES.RA");
  EXPECT_EQ(dosFileName("C:X"), "X");
  EXPECT_EQ(dosDirectoryPart("C:\\RA\\TXT\\TOPUL"), "C:\\RA\\TXT\\");
  EXPECT_EQ(dosDirectoryPart("TOPUL"), "");
  // Only the last component's extension changes: dots in directory names stay.
  EXPECT_EQ(withDosExtension("Z:\\HOME\\.DOSEMU\\DRIVE_C\\KORVA.CFG", ".NEW"),
            "Z:\\HOME\\.DOSEMU\\DRIVE_C\\KORVA.NEW");
  // The last component has no dot, so the extension is appended; the dot in A.B does not count.
  EXPECT_EQ(withDosExtension("C:\\A.B\\CFG", ".$$$"), "C:\\A.B\\CFG.$$$");
  EXPECT_EQ(dosUpper("c:\\ra\\files.ra"), "C:\\RA\\FILES.RA");
}

TEST(DosPath, NamesFromDiskStayInsideTheirDirectory) {
  struct Case {
    const char* name;
    bool safe;
  };
  // Separators, a drive colon and control characters are refused, as are the empty name, "." and
  // "..". Three dots are an ordinary name here, and length and blanks do not matter.
  const Case cases[] = {
      {"FILE.ZIP", true}, {"..", false},  {".", false},    {"", false},   {"..\\X", false},
      {"A/B", false},     {"C:X", false}, {"A\tB", false}, {"...", true}, {"name with blanks", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isSafeFileName(c.name), c.safe) << c.name;
  EXPECT_EQ(joinFileName("C:\\FILES\\", "A.ZIP"), "C:\\FILES\\A.ZIP");
  // A refused name yields no path at all, so callers must test the result before using it.
  EXPECT_FALSE(joinFileName("C:\\FILES\\", "..\\..\\CONFIG.RA").has_value());
}

}  // namespace
}  // namespace korva::platform
