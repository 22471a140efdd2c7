// The path, bulletin, listing, archiver and archive type dialogs: layout,
// focus, label hotkeys, Accept with its bottom-up checks and rewrites, the
// refusal box, Discard, and what a save stores.
#include <gtest/gtest.h>

#include "korvacfg/editor_harness.h"

namespace korva::test {
namespace {

using editor::InputDialog;
using tui::key::alt;
using tui::key::kEnter;
using tui::key::kEscape;
using tui::key::kTab;

editor::TextBuffer& buffer(EditorHarness& h, InputDialog d) { return h.app->buffers().input(d); }

TEST(InputDialogs, SystemPathsStandsAtItsBoundsWithTheFirstLineFocused) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  bool seen = false;
  h.backend.key(alt('P')).type("s").check([&](const tui::Screen& s) {
    seen = true;
    EXPECT_EQ(charAt(s, 10, 0), 0xC9);
    EXPECT_EQ(charAt(s, 66, 22), 0xBC);
    EXPECT_NE(textAt(s, 11, 0, 55).find(" System Paths "), std::string::npos);
    // Row 0: label at 2..22, input line at 22..54 of the dialog.
    EXPECT_EQ(textAt(s, 12, 2, 20), " KORVA System Path  ");
    EXPECT_EQ(attrAt(s, 13, 2), 0x7E);  // hotkey K
    EXPECT_EQ(attrAt(s, 14, 2), 0x7F);  // lit: its line has the focus
    EXPECT_EQ(attrAt(s, 32, 2), 0x1F);
    EXPECT_EQ(textAt(s, 33, 2, 12), "C:\\RA\\KORVA\\");
    EXPECT_EQ(attrAt(s, 33, 2), 0x2F);  // the text is selected
    EXPECT_EQ(s.cursor, (tui::Point{45, 3}));
    // Row 8 and the buttons on line 20.
    EXPECT_EQ(textAt(s, 12, 18, 20), " Work Directory     ");
    EXPECT_EQ(attrAt(s, 14, 18), 0x70);
    EXPECT_EQ(textAt(s, 23, 20, 10), " Accept  \xDC");
    EXPECT_EQ(textAt(s, 46, 20, 10), " Discard \xDC");
    EXPECT_EQ(attrAt(s, 47, 20), 0x2E);  // the D of Discard
  });
  h.backend.key(kEscape).key(alt('X'));
  h.run();
  EXPECT_TRUE(seen);
}

TEST(InputDialogs, AcceptRewritesAnExistingDirectory) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  // Alt-E: "T~e~mp Directory"; the selected text is typed over.
  h.backend.key(alt('P')).type("s").key(alt('E')).type("c:\\ra\\korva\\temp").key(kEnter).key(alt('X'));
  h.run();
  EXPECT_EQ(buffer(h, InputDialog::kSystemPaths)[7], "C:\\RA\\KORVA\\TEMP\\");
  EXPECT_EQ(h.backend.bells(), 0);
}

TEST(InputDialogs, AnEmptyDirectoryIsRefusedWithoutAnEmptyErrorBox) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  // Alt-E selects "T~e~mp Directory", Delete empties it, Enter accepts.
  h.backend.key(alt('P')).type("s").key(alt('E')).key(tui::key::kDelete).key(kEnter);
  h.backend.check([](const tui::Screen& s) {
    for (int line = 0; line < 25; ++line)
      EXPECT_EQ(s.line(line).find(" Error "), std::string::npos) << "no error box, line " << line;
    EXPECT_NE(s.line(1).find(" System Paths "), std::string::npos);  // still open
    EXPECT_EQ(s.cursor.y, 17);                                       // on Temp Directory
    EXPECT_EQ(attrAt(s, 15, 16), 0x7F);                              // its label lit
    EXPECT_EQ(textAt(s, 33, 16, 4), "    ");                         // left empty
  });
  h.backend.type("c:\\ra\\korva\\temp").key(kEnter).key(alt('X'));
  h.run();
  EXPECT_EQ(h.backend.bells(), 1);
  EXPECT_EQ(buffer(h, InputDialog::kSystemPaths)[7], "C:\\RA\\KORVA\\TEMP\\");
}

TEST(InputDialogs, ChecksRunFromTheBottomUpAndStopAtTheFirstRefusal) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  const editor::TextBuffer before = buffer(h, InputDialog::kSystemPaths);
  h.backend.key(alt('P')).type("s");
  h.backend.type("c:\\nowhere2");                            // KORVA System Path
  h.backend.key(kTab).type("c:\\ra\\korva\\korva.log\\");    // KORVA Logfile
  h.backend.key(alt('W')).type("c:\\nowhere1").key(kEnter);  // Work Directory, Accept
  h.backend.check([](const tui::Screen& s) {
    // The error box, centred on the desktop, over the dialog.
    EXPECT_NE(textAt(s, 20, 7, 40).find(" Error "), std::string::npos);
    EXPECT_NE(textAt(s, 23, 9, 34).find("Path not found"), std::string::npos);
    EXPECT_EQ(textAt(s, 35, 13, 10), "   OK    \xDC");
    // Work Directory has been rewritten, the fields above it not yet.
    EXPECT_EQ(textAt(s, 33, 18, 12), "C:\\NOWHERE1\\");
    EXPECT_EQ(textAt(s, 33, 4, 12), "c:\\ra\\korva\\");
  });
  h.backend.key(kEnter);  // OK
  h.backend.check([](const tui::Screen& s) {
    EXPECT_EQ(s.cursor.y, 19);  // back on Work Directory
    EXPECT_EQ(attrAt(s, 14, 18), 0x7F);
  });
  // A refused path is not selected: select it to type it over.
  h.backend.key(tui::key::kShiftHome).type("c:\\ra\\korva\\work").key(kEnter);
  h.backend.check([](const tui::Screen& s) {
    EXPECT_NE(textAt(s, 23, 9, 34).find("Path not found"), std::string::npos);
    EXPECT_EQ(textAt(s, 33, 4, 22), "C:\\RA\\KORVA\\KORVA.LOG ");  // between: rewritten
    EXPECT_EQ(textAt(s, 33, 2, 12), "C:\\NOWHERE2\\");
  });
  h.backend.key(kEnter).check([](const tui::Screen& s) { EXPECT_EQ(s.cursor.y, 3); });
  h.backend.key(kEscape).key(alt('X'));
  h.run();
  EXPECT_EQ(h.backend.bells(), 2);
  EXPECT_EQ(buffer(h, InputDialog::kSystemPaths), before);  // Discard kept the buffer
}

TEST(InputDialogs, BulletinPathsRewriteNamesOnAccept) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  h.backend.key(alt('P')).type("1").type("c:\\ra\\txtfiles\\msgusage.asc").key(alt('F')).type("C:\\BULL\\");
  h.backend.key(kEnter);
  h.backend.key(alt('P')).type("2").key(alt('C')).type("c:\\x\\lowcall.ans").key(kEnter).key(alt('X'));
  h.run();
  EXPECT_EQ(buffer(h, InputDialog::kBulletinPaths1)[0], "C:\\RA\\TXTFILES\\MSGUSAGE");
  EXPECT_EQ(buffer(h, InputDialog::kBulletinPaths1)[1], "C:\\BULL");
  EXPECT_EQ(buffer(h, InputDialog::kBulletinPaths2)[3], "C:\\X\\LOWCALL");
}

TEST(InputDialogs, NewListingAgeOfZeroIsRefusedAndSelectedUntilDiscarded) {
  EditorHarness h;
  h.console.pushKey('Y');
  ASSERT_TRUE(h.start({"C:\\RA\\KORVA\\NEW.CFG"}));
  EXPECT_EQ(h.app->buffers().newfiles[1][1], "0");
  h.backend.key(alt('M')).type("n2").key(kEnter);
  h.backend.check([](const tui::Screen& s) {
    EXPECT_NE(s.line(10).find("Must be a number from 1 to 64000"), std::string::npos);
  });
  h.backend.key(kEnter).check([](const tui::Screen& s) {
    // Newfile Information at 10,5: the age line on dialog line 4, to column 30.
    EXPECT_EQ(textAt(s, 33, 9, 1), "0");
    EXPECT_EQ(attrAt(s, 33, 9), 0x2F);  // selected whole
    EXPECT_EQ(attrAt(s, 39, 9), 0x1F);  // the line ends at column 30
    EXPECT_EQ(attrAt(s, 40, 9), 0x70);
  });
  h.backend.key(kEscape);
  h.backend.key(alt('M')).type("n2").key(alt('A')).type("14").key(kEnter);
  h.backend.key(alt('Q')).type("s");
  EXPECT_EQ(h.run(), editor::EditorExit::kSaved);
  EXPECT_EQ(h.backend.bells(), 1);
  const ConfigurationRecord r = h.savedRecord("C:\\RA\\KORVA\\NEW.CFG");
  EXPECT_EQ(r.newfilesListings[1].ageDays, 14);
  EXPECT_EQ(r.newfilesListings[2].ageDays, 0);
}

TEST(InputDialogs, LogSlotWithNotUsedDirectoryIsRefused) {
  EditorHarness h;
  h.console.pushKey('Y');
  ASSERT_TRUE(h.start({"C:\\RA\\KORVA\\NEW.CFG"}));
  h.backend.key(alt('M')).type("l4").key(kEnter).check(
      [](const tui::Screen& s) { EXPECT_NE(s.line(10).find("Path not found"), std::string::npos); });
  h.backend.key(kEnter).key(kEscape).key(alt('X'));
  h.run();
  EXPECT_EQ(h.app->buffers().logfiles[3][2], "Not Used");
}

TEST(InputDialogs, OtherInformationRefusesAreaAboveTwoHundred) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  h.backend.key(alt('T')).type("m").key(alt('R')).type("201").key(kEnter).check([](const tui::Screen& s) {
    EXPECT_NE(s.line(10).find("Must be a number from 1 to 200"), std::string::npos);
  });
  h.backend.key(kEnter).type("200").key(kEnter).key(alt('X'));
  h.run();
  EXPECT_EQ(buffer(h, InputDialog::kOtherInformation)[3], "200");
}

TEST(InputDialogs, ArchiveTypesAreUpperCasedOrRefused) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  h.backend.key(alt('T')).type("a").check([](const tui::Screen& s) {
    EXPECT_EQ(charAt(s, 23, 3), 0xC9);
    EXPECT_EQ(charAt(s, 56, 17), 0xBC);
    EXPECT_EQ(textAt(s, 25, 5, 23), " Allfiles Archive Type ");
    EXPECT_EQ(attrAt(s, 48, 5), 0x1F);  // input line 25..30
    EXPECT_EQ(attrAt(s, 53, 5), 0x70);
    EXPECT_EQ(textAt(s, 28, 15, 10), " Accept  \xDC");
  });
  h.backend.type("zip").key(alt('R')).type("zp").key(kEnter).check([](const tui::Screen& s) {
    EXPECT_NE(s.line(10).find("Valid archive types are: ARC, ARJ,"), std::string::npos);
    EXPECT_NE(s.line(11).find("LZH, PAK, SQZ, ZIP, or ZOO"), std::string::npos);
  });
  h.backend.key(kEnter).key(tui::key::kShiftHome).type("arj").key(kEnter).key(alt('X'));
  h.run();
  EXPECT_EQ(buffer(h, InputDialog::kArchiveTypes)[0], "ZIP");
  EXPECT_EQ(buffer(h, InputDialog::kArchiveTypes)[4], "ARJ");
}

TEST(InputDialogs, ArchiverRowsShowTheirEntriesAndKeepLetterCase) {
  EditorHarness h;
  h.console.pushKey('Y');
  ASSERT_TRUE(h.start({"C:\\RA\\KORVA\\NEW.CFG"}));
  h.backend.key(alt('C')).type("o").check([](const tui::Screen& s) {
    EXPECT_NE(textAt(s, 14, 3, 56).find(" Compression Parameters "), std::string::npos);
    EXPECT_EQ(textAt(s, 15, 5, 10), " 1 ARC    ");
    EXPECT_EQ(textAt(s, 26, 5, 3), "aw ");  // ARC's parameters, input line at 12
    EXPECT_EQ(textAt(s, 15, 7, 10), " 2 ARJ    ");
    EXPECT_EQ(textAt(s, 26, 7, 10), "a -e -s -y");
    EXPECT_EQ(textAt(s, 15, 13, 10), " 5 ZIP    ");
    EXPECT_EQ(textAt(s, 26, 13, 4), "-ao ");
  });
  h.backend.key(kEnter);
  h.backend.key(alt('C')).type("c").key(alt('7')).key(tui::key::kBackspace).key(kEnter);
  h.backend.key(alt('Q')).type("s");
  h.run();
  const ConfigurationRecord r = h.savedRecord("C:\\RA\\KORVA\\NEW.CFG");
  EXPECT_EQ(r.archivers[5].compressParameters.text(), "a -e -s -y");
  EXPECT_EQ(r.archivers[3].decompressParameters.text(), "-o");
  EXPECT_EQ(r.archivers[6].compressProgram.text(), "SQZ.EXE");  // emptied, stored as SQZ.EXE
}

}  // namespace
}  // namespace korva::test
