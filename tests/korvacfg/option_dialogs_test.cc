// The four check-box dialogs: layout and colours on the screen, focus and
// Tab order, hotkeys, Accept and Discard, and what a save stores.
#include <gtest/gtest.h>

#include <cctype>

#include "korvacfg/edit_buffers.h"
#include "korvacfg/editor_harness.h"

namespace korva::test {
namespace {

using tui::key::alt;
using tui::key::kEnter;
using tui::key::kEscape;
using tui::key::kTab;

std::uint16_t fileAreaWord(EditorHarness& h) {
  return h.app->buffers().option(editor::OptionDialog::kFileArea);
}

TEST(OptionDialogs, FileAreaOptionsStandsAtItsBoundsWithItsColours) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  bool checked = false;
  h.backend.key(alt('O')).type("f").check([&](const tui::Screen& s) {
    checked = true;
    // Frame: desktop 13,1 to 66,22, double lines while active, close box.
    EXPECT_EQ(charAt(s, 13, 1), 0xC9);
    EXPECT_EQ(charAt(s, 65, 1), 0xBB);
    EXPECT_EQ(charAt(s, 13, 21), 0xC8);
    EXPECT_EQ(charAt(s, 65, 21), 0xBC);
    EXPECT_EQ(attrAt(s, 13, 1), 0x7F);
    EXPECT_EQ(textAt(s, 15, 1, 3), "[\xFE]");
    EXPECT_EQ(attrAt(s, 16, 1), 0x7A);
    EXPECT_NE(textAt(s, 14, 1, 50).find(" File Area Options "), std::string::npos);
    // Check boxes from 2,2 relative to the frame, one per line.
    EXPECT_EQ(textAt(s, 15, 3, 34), " [ ] Alphabetize file listings    ");
    // The board's configuration holds 0 there, which korva takes as yes.
    EXPECT_EQ(textAt(s, 15, 10, 48), " [X] \xC0\xC4Import FILE_ID.DIZ/DESC.SDI if available ");
    EXPECT_EQ(attrAt(s, 15, 3), 0x30);
    EXPECT_EQ(attrAt(s, 20, 3), 0x3E);  // the hotkey letter A
    EXPECT_EQ(attrAt(s, 21, 3), 0x30);
    EXPECT_EQ(textAt(s, 20, 17, 36), "\xC0\xC4Move Files Instead Of Killing Them");
    // Buttons: Accept (default) 10,18 and Discard 30,18, the focus on Discard.
    EXPECT_EQ(textAt(s, 23, 19, 10), " Accept  \xDC");
    EXPECT_EQ(attrAt(s, 23, 19), 0x2B);
    EXPECT_EQ(attrAt(s, 24, 19), 0x2E);  // its hotkey letter
    EXPECT_EQ(textAt(s, 43, 19, 10), " Discard \xDC");
    EXPECT_EQ(attrAt(s, 44, 19), 0x2F);
    EXPECT_EQ(textAt(s, 44, 20, 9), std::string(9, '\xDF'));
    // No hint while a dialog is open.
    EXPECT_EQ(s.line(24).substr(0, 30), " Alt-Z DOS Shell  F10 Menu    ");
    EXPECT_EQ(s.line(24).find('\xB3'), std::string::npos);
    EXPECT_EQ(s.cursor.x, -1);
  });
  h.backend.key(kEscape).key(alt('X'));
  h.run();
  EXPECT_TRUE(checked);
}

TEST(OptionDialogs, TabSpaceAndHotkeysToggleAndAcceptKeepsTheWord) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  const std::uint16_t before = fileAreaWord(h);
  // Tab from Discard wraps to the check boxes; Space toggles the first item,
  // Down and Space the second, the letter k "Make Backups" (bit 8), Alt-X
  // "Kill Files After X Days" (bit 12); Enter presses the default button.
  h.backend.key(alt('O')).type("f").key(kTab).key(' ').key(tui::key::kDown).key(' ').type("k");
  h.backend.check([](const tui::Screen& s) {
    EXPECT_EQ(textAt(s, 15, 11, 5), " [X] ");  // "Make Backups" now checked
    EXPECT_EQ(attrAt(s, 15, 11), 0x3F);        // and the selected item
  });
  h.backend.key(alt('X')).key(kEnter).key(alt('X'));
  h.run();
  EXPECT_EQ(fileAreaWord(h), before ^ (1u << 0 | 1u << 1 | 1u << 8 | 1u << 12));
}

TEST(OptionDialogs, EscDiscardAndTheCloseBoxLeaveTheWord) {
  struct Way {
    const char* name;
    std::function<void(tui::HeadlessBackend&)> end;
  };
  const std::vector<Way> ways = {
      {"Esc", [](tui::HeadlessBackend& b) { b.key(kEscape); }},
      {"Discard button", [](tui::HeadlessBackend& b) { b.key(kTab).key(kTab).key(kEnter); }},
      {"close box",
       [](tui::HeadlessBackend& b) {
         b.click({16, 2});
       }},
  };
  for (const Way& way : ways) {
    EditorHarness h;
    ASSERT_TRUE(h.start());
    const std::uint16_t before = fileAreaWord(h);
    h.backend.key(alt('O')).type("f").key(kTab).key(' ').type("k");
    way.end(h.backend);
    h.backend.check([&](const tui::Screen& s) { EXPECT_EQ(charAt(s, 13, 1), 0xB0) << way.name; });
    h.backend.key(alt('X'));
    h.run();
    EXPECT_EQ(fileAreaWord(h), before) << way.name;
  }
}

// Every Y/N byte the option dialogs show, for each value a file may hold:
// the mark shown is what the run obeys, and a save stores the letter of the
// mark.  korva tests moveInsteadOfKill and importDescriptionFiles for N (any
// other byte is yes), the other Y/N settings for Y.
TEST(OptionDialogs, YesNoBytesAreShownAsKorvaReadsThemAndSavedAsShown) {
  struct Setting {
    const char* name;
    std::uint8_t ConfigurationRecord::*field;
    bool yesUnlessN;
  };
  const Setting settings[] = {
      {"importDescriptionFiles", &ConfigurationRecord::importDescriptionFiles, true},
      {"moveInsteadOfKill", &ConfigurationRecord::moveInsteadOfKill, true},
      {"useHandlesInBulletins", &ConfigurationRecord::useHandlesInBulletins, false},
      {"deleteLogfilesAfterArchive", &ConfigurationRecord::deleteLogfilesAfterArchive, false}};
  for (const Setting& setting : settings) {
    for (const std::uint8_t byte : {std::uint8_t{'Y'}, std::uint8_t{'N'}, std::uint8_t{0}, std::uint8_t{'y'},
                                    std::uint8_t{'n'}, std::uint8_t{0xFF}}) {
      ConfigurationRecord record;
      record.*setting.field = byte;
      const bool korvaSaysYes = setting.yesUnlessN ? byte != 'N' : byte == 'Y';
      bool found = false;
      for (int d = 0; d < 4; ++d) {
        const editor::OptionDialogTable& table =
            editor::optionDialogTable(static_cast<editor::OptionDialog>(d));
        for (std::size_t j = 0; j < table.items.size(); ++j) {
          if (table.items[j].field->name != setting.name) continue;
          found = true;
          const std::uint16_t word = editor::loadWord(table, record);
          EXPECT_EQ(((word >> j) & 1U) != 0, korvaSaysYes) << table.items[j].text << " byte " << int(byte);
          ConfigurationRecord saved = record;
          editor::storeWord(table, word, saved);
          EXPECT_EQ(saved.*setting.field, korvaSaysYes ? 'Y' : 'N')
              << table.items[j].text << " byte " << int(byte);
        }
      }
      EXPECT_TRUE(found);
    }
  }
}

TEST(OptionDialogs, SaveStoresFlagsAsOneAndYesNoAsLetters) {
  EditorHarness h;
  h.console.pushKey('Y');
  ASSERT_TRUE(h.start({"C:\\RA\\KORVA\\NEW.CFG"}));
  // A new file holds 0 in importDescriptionFiles, which korva obeys as yes
  // (it tests that byte for N): shown with its mark, and saved as Y.
  EXPECT_EQ(h.files->record.importDescriptionFiles, 0);
  h.backend.key(alt('O')).type("f").check(
      [](const tui::Screen& s) { EXPECT_EQ(textAt(s, 15, 10, 5), " [X] "); });
  h.backend.key(kTab).type("a").key(kEnter);                          // runAbc on
  h.backend.key(alt('O')).type("o").key(kTab).type("c").key(kEnter);  // runClean on
  h.backend.key(alt('Q')).type("s");
  EXPECT_EQ(h.run(), editor::EditorExit::kSaved);
  const ConfigurationRecord r = h.savedRecord("C:\\RA\\KORVA\\NEW.CFG");
  EXPECT_EQ(r.runAbc, 1);
  EXPECT_EQ(r.runClean, 1);
  EXPECT_EQ(r.runPack, 0);
  EXPECT_EQ(r.importDescriptionFiles, 'Y');
  EXPECT_EQ(r.moveInsteadOfKill, 'Y');
  EXPECT_EQ(r.useHandlesInBulletins, 'N');
  EXPECT_FALSE(h.exists("C:\\RA\\KORVA\\NEW.$$$"));
  // The same bytes at their file offsets.
  const auto bytes = h.bytes("C:\\RA\\KORVA\\NEW.CFG");
  EXPECT_EQ(bytes[5146], 1);    // runAbc
  EXPECT_EQ(bytes[5153], 1);    // runClean
  EXPECT_EQ(bytes[5147], 0);    // runPack
  EXPECT_EQ(bytes[5124], 'Y');  // importDescriptionFiles
  EXPECT_EQ(bytes[5123], 'Y');  // moveInsteadOfKill
}

TEST(OptionDialogs, ALetterThatMarksTwoItemsTogglesTheFirst) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  const std::uint16_t before = h.app->buffers().option(editor::OptionDialog::kOther);
  h.backend.key(alt('O')).type("o").key(kTab).type("t").key(kEnter).key(alt('X'));
  h.run();
  EXPECT_EQ(h.app->buffers().option(editor::OptionDialog::kOther), before ^ (1u << 5));
}

TEST(OptionDialogs, MessageMaintenanceAndBulletinOptionsMapTheirFields) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  h.backend.key(alt('O')).type("m").key(kTab).type("uw").key(kEnter);
  h.backend.key(alt('O')).type("b").key(kTab).type("a").key(kEnter);
  h.backend.key(alt('Q')).type("s");
  ConfigurationRecord before = h.files->record;
  h.run();
  const ConfigurationRecord r = h.savedRecord();
  EXPECT_EQ(r.runUploadNotice, before.runUploadNotice ? 0 : 1);
  EXPECT_EQ(r.runWeekly, before.runWeekly ? 0 : 1);
  EXPECT_EQ(r.runLowFile, before.runLowFile ? 0 : 1);
  EXPECT_EQ(r.runDaily, before.runDaily ? 1 : 0);
}

}  // namespace
}  // namespace korva::test

namespace korva::test {
namespace {

TEST(OptionDialogs, AClickTogglesTheItemUnderIt) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  const std::uint16_t before = h.app->buffers().option(editor::OptionDialog::kMessageMaintenance);
  // Message/Maintenance Options at 12,4: its boxes from 2,2; "Perform Daily
  // Maintenance" (bit 3) on screen line 1 + 4 + 2 + 3.
  h.backend.key(tui::key::alt('O')).type("m").click({20, 10}).key(tui::key::kEnter).key(tui::key::alt('X'));
  h.run();
  EXPECT_EQ(h.app->buffers().option(editor::OptionDialog::kMessageMaintenance), before ^ (1u << 3));
}

// Each item's marked letter toggles that item; a letter that marks two
// items toggles the upper one.
TEST(OptionDialogs, EveryItemsHotkeyTogglesItsBit) {
  struct Dialog {
    char item;  // in the Options menu
    editor::OptionDialog which;
    std::vector<std::string> marked;
  };
  const std::string sub = "\xC0\xC4";
  const std::vector<Dialog> dialogs = {
      {'f',
       editor::OptionDialog::kFileArea,
       {"~A~lphabetize file listings", "Pack file ~d~atabase", "~U~pdate Counters For Downloads",
        "U~p~date Counters For FREQS", "Add ~H~eaders To File Listings", "~R~emove Orphan Descriptions",
        "Add ~M~issing Files To Listings", sub + "Import FILE_ID.DI~Z~/DESC.SDI if available",
        "Ma~k~e Backups Of File Database", "R~e~archive Files", "Add ~C~omments To Files",
        "K~i~ll Old Files When .TICs Arrive", "Kill Files After ~X~ Days",
        "Kill Files After X Days and ~N~o D/L", sub + "Mo~v~e Files Instead Of Killing Them"}},
      {'b',
       editor::OptionDialog::kBulletin,
       {"Create Report Of Daily ~D~ownloads", "Create Report Of Daily ~U~ploads",
        "Create Report Of ~M~essage Base Usage", "Create Report Of ~F~ile Areas",
        "Create Top U~p~loaders Bulletin", "Create Top D~o~wnloaders Bulletin",
        "Create Top Ca~l~lers Bulletin", "Create Top M~e~ssage Posters Bulletin",
        "Create Low Uploade~r~s Bulletin", "Create Low Do~w~nloaders Bulletin",
        "Create Low Messa~g~e Posters Bulletin", "Create Low Caller~s~ Bulletin",
        "Create Most Popular F~i~les Bulletin", "Create Least Popul~a~r Files Bulletin"}},
      {'m',
       editor::OptionDialog::kMessageMaintenance,
       {"Send Message To Users Who ~U~pload", "Send Message To Users Who Drop ~C~arrier",
        "Send Message To ~N~ew Users", "Perform ~D~aily Maintenance", "Perform ~W~eekly Maintenance",
        "Perform ~M~onthly Maintenance"}},
      {'o',
       editor::OptionDialog::kOther,
       {"~C~lean Up User File", "Scan Files For Viruses (~A~)", "Scan Files For Viruses (~B~)",
        "Back Up User F~i~les", "Pick ~R~andom Menus/Screens", "Dele~t~e Allfiles Text After Archived",
        "Delete ~N~ewfiles Text After Archived", "Delete Lo~g~files After Archived",
        "Use ~h~andles in bulletins", "Add daily log archives to ~m~onthly archive",
        sub + "~D~elete daily logfile archives", "Add user file archives to mon~t~hly archive",
        sub + "D~e~lete daily user file archives"}},
  };
  for (const Dialog& d : dialogs) {
    EditorHarness h;
    ASSERT_TRUE(h.start());
    const std::uint16_t before = h.app->buffers().option(d.which);
    std::uint16_t toggled = 0;
    std::string typed;
    // The item texts on the screen, without the tildes, one per line.
    h.backend.key(alt('O')).type(std::string(1, d.item)).check([&](const tui::Screen& s) {
      const int left = d.which == editor::OptionDialog::kMessageMaintenance ? 12 : 13;
      const int top = d.which == editor::OptionDialog::kMessageMaintenance ? 4
                      : d.which == editor::OptionDialog::kOther            ? 2
                                                                           : 1;
      for (std::size_t j = 0; j < d.marked.size(); ++j) {
        std::string plain = d.marked[j];
        plain.erase(plain.find('~'), 1);
        plain.erase(plain.find('~'), 1);
        const int line = top + 2 + static_cast<int>(j);
        EXPECT_EQ(textAt(s, left + 2 + 5, line, static_cast<int>(plain.size())), plain) << plain;
        // The marked letter in the shortcut colour.
        const int at = static_cast<int>(d.marked[j].find('~'));
        EXPECT_EQ(attrAt(s, left + 2 + 5 + at, line), 0x3E) << plain;
      }
    });
    h.backend.key(kTab);
    for (std::size_t j = 0; j < d.marked.size(); ++j) {
      const char letter = static_cast<char>(std::tolower(d.marked[j][d.marked[j].find('~') + 1]));
      if (typed.find(letter) != std::string::npos) continue;  // marks an item above too
      typed += letter;
      toggled = static_cast<std::uint16_t>(toggled | (1U << j));
    }
    h.backend.type(typed).key(kEnter).key(alt('X'));
    h.run();
    EXPECT_EQ(h.app->buffers().option(d.which), before ^ toggled) << d.marked.front();
  }
}

}  // namespace
}  // namespace korva::test
