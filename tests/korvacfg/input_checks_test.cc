// The input checks on their own: what each passes, refuses and rewrites.
#include "korvacfg/input_checks.h"

#include <gtest/gtest.h>

#include "korvacfg/editor_harness.h"

namespace korva::test {
namespace {

using editor::CheckKind;

// Runs tables of field texts through the input checks and compares the verdict and the text each
// check leaves behind. For every row the fixture makes a new check of the given kind, hands it a
// copy of the text to rewrite in place, and then makes sure the current directory is still the
// root. The rewritten text matters for refused rows too, because several checks change the text
// even when they refuse it. Messages are tested apart from the tables, on checks made directly.
struct Case {
  CheckKind kind;
  const char* text;
  bool passes;
  const char* rewritten;
};

class InputChecks : public ::testing::Test {
 protected:
  // The directory with a dot in its name is there for the rows that must not mistake that dot for
  // the start of an extension.
  InputChecks() : probe{h.fs, "C:\\"} { (void)h.fs.makeDirectory("C:\\RA.DIR"); }

  // A failed assertion on the check pointer leaves only this helper, so the remaining rows are
  // skipped while the calling test goes on.
  void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      auto check = editor::makeCheck(c.kind, &probe);
      ASSERT_NE(check, nullptr);
      std::string text = c.text;
      EXPECT_EQ(check->check(text), c.passes) << c.text;
      EXPECT_EQ(text, c.rewritten) << c.text;
      EXPECT_EQ(h.fs.currentDirectory(), "C:\\") << "the check returns to the start directory";
    }
  }

  // Must stay declared before the probe, which is built from this harness's file system; members
  // are initialised in the order of their declaration.
  EditorHarness h;
  editor::DirectoryProbe probe;
};

// Either kind of slash at the end counts as present; otherwise a backslash is added, even to a
// path written with forward slashes.
TEST_F(InputChecks, ExistingDirectoryAppendsABackslashAndUpperCasesWhetherOrNotItExists) {
  expectCases({
      {CheckKind::kExistingDirectory, "c:\\ra\\korva\\temp", true, "C:\\RA\\KORVA\\TEMP\\"},
      {CheckKind::kExistingDirectory, "C:\\RA\\", true, "C:\\RA\\"},
      {CheckKind::kExistingDirectory, "C:\\", true, "C:\\"},
      {CheckKind::kExistingDirectory, "c:\\ra.dir", true, "C:\\RA.DIR\\"},
      {CheckKind::kExistingDirectory, "c:/ra/korva/temp/", true, "C:/RA/KORVA/TEMP/"},
      {CheckKind::kExistingDirectory, "c:/ra/korva/temp", true, "C:/RA/KORVA/TEMP\\"},
      {CheckKind::kExistingDirectory, "c:\\nowhere", false, "C:\\NOWHERE\\"},
      {CheckKind::kExistingDirectory, "Not Used", false, "NOT USED\\"},
      {CheckKind::kExistingDirectory, "C:\\RA\\FILES.RA", false, "C:\\RA\\FILES.RA\\"},
      // An empty field is refused and stays empty.
      {CheckKind::kExistingDirectory, "", false, ""},
  });
  auto check = editor::makeCheck(CheckKind::kExistingDirectory, &probe);
  std::string missing = "c:\\nowhere";
  // The message belongs to the latest refusal: the same check object answers "Path not found" here
  // and an empty message after the empty field below.
  EXPECT_FALSE(check->check(missing));
  EXPECT_EQ(check->message(), "Path not found");
  // An empty field is refused without words.
  std::string empty;
  EXPECT_FALSE(check->check(empty));
  EXPECT_EQ(check->message(), "");
}

// One trailing backslash is dropped, not all of them. A bulletin name then loses everything from
// the first dot behind its last separator: "top.ul.asc" becomes "TOP", while "ra.dir" in front of
// a separator stays whole. The backslash goes first, which is why "c:\bull.x\" ends as "C:\BULL".
TEST_F(InputChecks, FileAndBulletinNamesAlwaysPassAndAreRewritten) {
  expectCases({
      {CheckKind::kFileName, "c:\\ra\\ra.log\\", true, "C:\\RA\\RA.LOG"},
      {CheckKind::kFileName, "c:\\ra\\\\", true, "C:\\RA\\"},
      {CheckKind::kFileName, "", true, ""},
      {CheckKind::kBulletinName, "c:\\ra\\txtfiles\\topul.asc", true, "C:\\RA\\TXTFILES\\TOPUL"},
      {CheckKind::kBulletinName, "C:\\BULL\\", true, "C:\\BULL"},
      {CheckKind::kBulletinName, "c:\\bull.x\\", true, "C:\\BULL"},
      {CheckKind::kBulletinName, "c:\\ra.dir\\topdl.ans", true, "C:\\RA.DIR\\TOPDL"},
      {CheckKind::kBulletinName, "c:/ra.dir/topdl.ans", true, "C:/RA.DIR/TOPDL"},
      {CheckKind::kBulletinName, "c:\\bull\\top.ul.asc", true, "C:\\BULL\\TOP"},
      // Programs and parameters keep their letter case.
      {CheckKind::kProgramName, "a -e -s -y", true, "a -e -s -y"},
      {CheckKind::kProgramName, "/usr/bin/zip\\", true, "/usr/bin/zip"},
  });
}

// The text is never rewritten, so "007" passes as 7 and keeps its zeros. Signs and blanks are
// refused, and so is a number of 20 digits, too large for 64 bits.
TEST_F(InputChecks, NumbersMustBeDigitsOfAValueInRange) {
  expectCases({
      {CheckKind::kNumber64000, "64000", true, "64000"},
      {CheckKind::kNumber64000, "1", true, "1"},
      {CheckKind::kNumber64000, "007", true, "007"},
      {CheckKind::kNumber64000, "70000", false, "70000"},
      {CheckKind::kNumber64000, "99999999999999999999", false, "99999999999999999999"},
      {CheckKind::kNumber64000, "0", false, "0"},
      {CheckKind::kNumber64000, "-1", false, "-1"},
      {CheckKind::kNumber64000, "12a", false, "12a"},
      {CheckKind::kNumber64000, " 5", false, " 5"},
      {CheckKind::kNumber64000, "", false, ""},
      {CheckKind::kNumber200, "200", true, "200"},
      {CheckKind::kNumber200, "201", false, "201"},
  });
  auto big = editor::makeCheck(CheckKind::kNumber64000, &probe);
  EXPECT_EQ(big->message(), "Must be a number from 1 to 64000");
  // After a refusal the number stays selected, so the next typing replaces it.
  EXPECT_TRUE(big->selectOnRefusal());
  EXPECT_EQ(editor::makeCheck(CheckKind::kNumber200, &probe)->message(), "Must be a number from 1 to 200");
}

// A single blank satisfies the check for an empty field. Archive types are put in capitals before
// the verdict, so the refused "zp" comes back as "ZP".
TEST_F(InputChecks, NotEmptyAndArchiveTypes) {
  expectCases({
      {CheckKind::kNotEmpty, " ", true, " "},
      {CheckKind::kNotEmpty, "", false, ""},
      {CheckKind::kArchiveType, "zip", true, "ZIP"},
      {CheckKind::kArchiveType, "Arj", true, "ARJ"},
      {CheckKind::kArchiveType, "sqz", true, "SQZ"},
      {CheckKind::kArchiveType, "zp", false, "ZP"},
      {CheckKind::kArchiveType, "", false, ""},
      {CheckKind::kArchiveType, "RAR", false, "RAR"},
  });
  EXPECT_EQ(editor::makeCheck(CheckKind::kNotEmpty, &probe)->message(), "This field cannot be empty");
  EXPECT_EQ(editor::makeCheck(CheckKind::kArchiveType, &probe)->message(),
            "Valid archive types are: ARC, ARJ, LZH, PAK, SQZ, ZIP, or ZOO");
  // A field without a check gets a null pointer, so callers have to test for it before use.
  EXPECT_EQ(editor::makeCheck(CheckKind::kNone, &probe), nullptr);
}

}  // namespace
}  // namespace korva::test
