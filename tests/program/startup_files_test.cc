// The archiver table and the MENSCR.CTL check of start-up.
#include <gtest/gtest.h>

#include "korva/external/control_files_check.h"
#include "korva/run/archiver_table.h"
#include "korva/run/run_context.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

// The configuration's archiver slots and the table's entries have different orders. Slot 0 is
// .ARC, slot 3 .ZIP, slot 5 .ARJ and slot 6 .SQZ, while the table puts .ARJ second and .ZIP fifth.
// An index into one must not be used on the other, so entries are looked up by extension here.
TEST(ArchiverTable, SevenEntriesInExtensionOrderWithPaddedParameters) {
  ConfigurationRecord c = defaultConfiguration();
  c.archivers[3].compressParameters.assign("   -ao  ");
  c.archivers[6].decompressParameters.assign("");
  c.archivers[5].compressProgram.assign(" ARJ.EXE ");  // programs are not trimmed
  c.virusScannerParameters.assign("  /a /d ");
  const run::ArchiverTable t = run::buildArchiverTable(c);
  const std::vector<std::string> extensions{".ARC", ".ARJ", ".LZH", ".PAK", ".ZIP", ".ZOO", ".SQZ"};
  for (std::size_t j = 0; j < 7; ++j) EXPECT_EQ(t.entries()[j].extension, extensions[j]);
  const auto* zip = t.find(".ZIP");
  ASSERT_NE(zip, nullptr);
  EXPECT_EQ(zip->addProgram, "PKZIP.EXE");
  // Parameters are trimmed and then given exactly one blank at each end: "   -ao  " becomes " -ao
  // ". The blanks keep them apart from the words around them on a command line.
  EXPECT_EQ(zip->addParameters, " -ao ");
  EXPECT_EQ(zip->extractProgram, "PKUNZIP.EXE");
  EXPECT_EQ(zip->extractParameters, " -o ");
  EXPECT_EQ(t.find(".ARJ")->addProgram, " ARJ.EXE ");
  EXPECT_EQ(t.find(".ARJ")->addParameters, " a -e -s -y ");
  EXPECT_EQ(t.find(".LZH")->extractParameters, " e /cnm ");
  EXPECT_EQ(t.find(".ZOO")->addParameters, " -add ");
  EXPECT_EQ(t.find(".PAK")->extractParameters, " E /WA ");
  EXPECT_EQ(t.find(".SQZ")->extractParameters, "  ");  // empty parameters: two blanks
  EXPECT_EQ(t.find(".zip"), zip);                      // names come in any letter case
  EXPECT_EQ(t.find(".TXT"), nullptr);
  // findType takes the extension without its dot and returns the same entry as find, so the two
  // pointers are equal.
  EXPECT_EQ(t.findType("LZH"), t.find(".LZH"));
  EXPECT_EQ(t.findType("LZH")->typeName, "LZH");
  EXPECT_EQ(t.findType("zip"), zip);
  EXPECT_EQ(t.findType("TXT"), nullptr);
  EXPECT_EQ(c.virusScannerParameters.text(), " /a /d ");
  EXPECT_TRUE(run::isArchiveName(".SQZ"));
  EXPECT_TRUE(run::isArchiveName(".zip"));
  EXPECT_TRUE(run::isArchiveName(".Lzh"));
  EXPECT_FALSE(run::isArchiveName(".TXT"));
  // The dot is part of an archive name, so "ZIP" alone is refused although ".zip" passes.
  EXPECT_FALSE(run::isArchiveName("ZIP"));
}

TEST(ArchiverTable, ParametersThatFillTheirFieldKeepBothBlanks) {
  // A full field of parameters still ends in a blank, so that the archive
  // name behind it is a word of its own.
  for (std::size_t length : {std::size_t{38}, std::size_t{39}, std::size_t{40}}) {
    ConfigurationRecord c = defaultConfiguration();
    c.archivers[0].compressParameters.assign(std::string(length, 'p'));
    // The two blanks in front count towards the field but are trimmed away. For length 40 that
    // leaves 38 letters, 40 characters with the new blanks; the .ARC parameters above grow from 40
    // to 42.
    c.archivers[5].decompressParameters.assign("  " + std::string(length - 2, 'e'));
    const run::ArchiverTable t = run::buildArchiverTable(c);
    EXPECT_EQ(t.find(".ARC")->addParameters, " " + std::string(length, 'p') + " ") << length;
    EXPECT_EQ(t.find(".ARJ")->extractParameters, " " + std::string(length - 2, 'e') + " ") << length;
  }
}

class MenuControlFile : public ::testing::Test {
 protected:
  // Writes MENSCR.CTL, runs only the control file check on it and returns what the file holds
  // afterwards. The start directory and system path are set by hand, because no start-up has
  // filled the context. The system path must name the directory that menscr() uses.
  std::string check(const std::string& content) {
    writeFileText(menscr(), content);
    auto p = r.platform();
    run::RunContext ctx(p);
    ctx.startDirectory = "C:\\";
    ctx.configuration.systemPath.assign("C:\\RA\\KORVA\\");
    external::checkControlFiles(ctx);
    EXPECT_FALSE(std::filesystem::exists(r.board.hostRoot() / "Korva.Tmp"));
    return readFileText(menscr());
  }
  std::filesystem::path menscr() const { return r.hostPath("C:\\RA\\KORVA") / "MENSCR.CTL"; }
  BoardRun r;
};

// The first "-" ends the file, so "after" and the second "-" go too.
TEST_F(MenuControlFile, DropsEmptyAndIndentedLinesAndEverythingAfterTheTerminator) {
  EXPECT_EQ(check("C:\\RA\\MENUS\\MAIN\r\n\r\n  indented\r\nC:\\RA\\TXT\\WELCOME\r\n-\r\nafter\r\n-\r\n"),
            "C:\\RA\\MENUS\\MAIN\r\nC:\\RA\\TXT\\WELCOME\r\n-\r\n");
}

// A last line without a line end gets one before the terminator is added, so that "B" and "-"
// don't run together. An empty file becomes the terminator alone.
TEST_F(MenuControlFile, GainsATerminatorWhenItHasNone) {
  EXPECT_EQ(check("A\r\nB"), "A\r\nB\r\n-\r\n");
  EXPECT_EQ(check(""), "-\r\n");
}

TEST_F(MenuControlFile, ShownAsAStartUpStep) {
  check("-\r\n");
  EXPECT_TRUE(anyLineHas(r.console().lines(), "\xFE Checking Control Files... Done"));
}

TEST_F(MenuControlFile, TemporaryFileOfACopyWorkingNowIsLeftToIt) {
  // Another copy started from the same directory is writing Korva.Tmp.
  writeFileText(r.board.hostRoot() / "Korva.Tmp", "C:\\RA\\MENUS\\HALF");
  // The file stays open in `held` until the test ends. That open handle is what sets this case
  // apart from the leftover file in the next test.
  auto held = std::move(r.files().open("C:\\Korva.Tmp")).orThrow("test:step");
  writeFileText(menscr(), "A\r\n\r\nB\r\n");
  auto p = r.platform();
  run::RunContext ctx(p);
  ctx.startDirectory = "C:\\";
  ctx.configuration.systemPath.assign("C:\\RA\\KORVA\\");
  external::checkControlFiles(ctx);
  EXPECT_EQ(readFileText(r.board.hostRoot() / "Korva.Tmp"), "C:\\RA\\MENUS\\HALF");
  // This content has an empty line and no terminator, so a check that went ahead would have
  // changed it.
  EXPECT_EQ(readFileText(menscr()), "A\r\n\r\nB\r\n");  // that copy puts it in order
  EXPECT_TRUE(anyLineHas(r.console().lines(), "Checking Control Files... Done"));
}

TEST_F(MenuControlFile, LeftoverTemporaryFileOfADeadRunIsWrittenAnew) {
  // The old content is longer than the 9 bytes expected in the result, so writing over it without
  // emptying it first would leave a tail behind.
  writeFileText(r.board.hostRoot() / "Korva.Tmp", "C:\\RA\\MENUS\\OLD\r\nleft over by a dead run\r\n");
  EXPECT_EQ(check("A\r\nB\r\n"), "A\r\nB\r\n-\r\n");
}

// The fixture's check() can't be used here, since it creates MENSCR.CTL before it checks it.
TEST(MenuControlFileMissing, NothingIsCreated) {
  BoardRun r;
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_FALSE(std::filesystem::exists(r.hostPath("C:\\RA\\KORVA") / "MENSCR.CTL"));
  EXPECT_TRUE(anyLineHas(r.console().lines(), "Checking Control Files... Done"));
}

}  // namespace
}  // namespace korva::test
