// The frame of the editor: menu bar, status line hints, menu keys and the
// mouse, the About and Product boxes, the DOS shell, Save and Exit.
#include <gtest/gtest.h>

#include <functional>

#include "korvacfg/editor_harness.h"
#include "platform/file_system_wrapper.h"

namespace korva::test {
namespace {

using tui::key::alt;
using tui::key::kDown;
using tui::key::kEnter;
using tui::key::kEscape;
using tui::key::kRight;

// Takes the hint from row 24, where the bar character 0xB3 separates it from the key names. The
// text starts two cells behind the bar and loses its trailing blanks, so tests can compare it with
// a plain literal. A row without a bar gives an empty string, which the tests read as "no hint
// shown".
std::string hintOf(const tui::Screen& s) {
  const std::string line = s.line(24);
  const auto bar = line.find('\xB3');
  if (bar == std::string::npos) return "";
  std::string hint = line.substr(bar + 2);
  while (!hint.empty() && hint.back() == ' ') hint.pop_back();
  return hint;
}

// The keys and checks given to the backend form a script that is played while run() reads input,
// so the expectations in the lambda are tested inside run(), not where they are written. The
// script has to end in a key that quits, here Alt-X.
TEST(EditorFrame, MenuBarAndStatusLineOnTheFirstScreen) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  h.backend.check([](const tui::Screen& s) {
    // The titles take 64 columns and 16 blanks fill the row to 80, so stray characters behind Quit
    // fail the test as well.
    EXPECT_EQ(s.line(0),
              "  Information  Options  Paths  Manager  Compression  Other  Quit" + std::string(16, ' '));
    EXPECT_EQ(s.at(2, 0).attr, 0x74);  // hotkey I
    EXPECT_EQ(s.at(3, 0).attr, 0x70);
    // Two blanks follow Compression, which ends in column 50, so the O of Other is in column 53
    // and its hotkey t in column 54.
    EXPECT_EQ(s.at(53, 0).attr, 0x70);  // "O~t~her": O is plain
    EXPECT_EQ(s.at(54, 0).attr, 0x74);
    // 26 columns of key names and 54 blanks make up the whole row, which therefore has no bar and
    // no hint yet.
    EXPECT_EQ(s.line(24), " Alt-Z DOS Shell  F10 Menu" + std::string(54, ' '));
    EXPECT_EQ(s.at(1, 24).attr, 0x74);
    EXPECT_EQ(s.at(7, 24).attr, 0x70);
    EXPECT_EQ(s.at(0, 5).ch, 0xB0);
    EXPECT_EQ(s.at(0, 5).attr, 0x71);
    EXPECT_EQ(hintOf(s), "");
  });
  h.backend.key(alt('X'));
  EXPECT_EQ(h.run(), editor::EditorExit::kQuit);
}

// Collects the hints in two passes, first the menu titles on the bar and then the items of the
// opened menus, and compares them with the expected list in one go at the end. The order of the
// checks must match the order of the pushes into expected. They need not be interleaved, because
// seen is filled only when run() plays the script.
TEST(EditorFrame, EveryMenuItemShowsItsHint) {
  // The hotkey is the letter pressed with Alt, which need not be the first of the title: Other
  // opens with T. The first hint belongs to the title on the bar, and the items are listed from
  // top to bottom.
  struct Menu {
    char hotkey;
    const char* hint;
    std::vector<const char*> items;
  };
  const std::vector<Menu> menus = {
      {'I', "Information", {"KORVACFG", "Product"}},
      {'O',
       "KORVA options",
       {"Toggle file area options", "Toggle bulletin options - 1", "Toggle message/maintenance options",
        "Toggle other options", "Define file areas to include (Page 1)",
        "Define file areas to include (Page 2)"}},
      {'P',
       "Path configurations",
       {"Define system related paths", "Define bulletins - 1", "Define bulletins - 2"}},
      {'M',
       "Allfiles/Newfiles/Logfiles set-up",
       {"Define Allfiles listings", "Define Newfiles listings", "Define logfiles to archive"}},
      {'C',
       "Compression/Decompression configuration",
       {"Define compression programs", "Define decompression programs", "Define parameters for compression",
        "Define parameters for decompression"}},
      {'T',
       "Miscellaneous options",
       {"Define archive formats for options", "Define miscellaneous information"}},
      {'Q', "Exit KORVACFG", {"Exit and save configuration", "Exit without saving configuration"}},
  };
  EditorHarness h;
  ASSERT_TRUE(h.start());
  std::vector<std::string> seen;
  auto record = [&](const tui::Screen& s) { seen.push_back(hintOf(s)); };
  std::vector<std::string> expected;
  // F10 highlights the bar; Right walks the menus without opening them.
  h.backend.key(tui::key::kF10).check(record);
  // F10 has already highlighted the first title, so six steps to the right reach the remaining
  // ones.
  for (std::size_t m = 1; m < menus.size(); ++m) h.backend.key(kRight).check(record);
  h.backend.key(kEscape);
  for (const Menu& m : menus) expected.push_back(m.hint);
  for (const Menu& m : menus) {
    // Opening a menu highlights its first item, so that hint is recorded before any Down key and
    // the loop below starts at 1.
    h.backend.key(alt(m.hotkey)).check(record);
    for (std::size_t i = 1; i < m.items.size(); ++i) h.backend.key(kDown).check(record);
    h.backend.key(kEscape);
    for (const char* item : m.items) expected.push_back(item);
  }
  // The submenus of page 1 and of the newfiles listings.
  h.backend.key(alt('O')).type("1").check(record).key(kDown).check(record).key(tui::key::kEnd).check(record);
  expected.insert(expected.end(),
                  {"Add headers to file listings", "Alphabetize file listings", "Least popular files"});
  // The first Escape closes the submenu and the second the menu under it, so that the next Alt key
  // starts from the desktop again.
  h.backend.key(kEscape).key(kEscape).key(alt('O')).type("2").key(tui::key::kEnd).check(record);
  expected.push_back("Fifth newfiles listing");
  h.backend.key(kEscape).key(kEscape).key(alt('M')).type("n").check(record);
  // The first item of this submenu is expected to show no hint. The empty entry keeps the two
  // lists in step.
  expected.push_back("");
  h.backend.key(kEscape).key(kEscape).key(alt('X'));
  h.run();
  EXPECT_EQ(seen, expected);
}

// Walks both pages with the Down key and tests two things for the highlighted item: the hint in
// the status line and the row in the submenu box, recognised by its colours.
TEST(EditorFrame, EveryAreaPageItemHasItsNameAndHint) {
  struct Item {
    const char* name;  // as shown, without the tildes
    const char* hint;
  };
  const std::vector<std::pair<char, std::vector<Item>>> pages = {
      {'1',
       {{"A ADDHEAD", "Add headers to file listings"},
        {"B ABC", "Alphabetize file listings"},
        {"C PACK", "Pack the file database"},
        {"D DLCOUNT", "Update counters for downloads"},
        {"E FREQCOUNT", "Update counters for f'reqs"},
        {"F REARC", "Re-archive files"},
        {"G KILLORP", "Remove orphaned descriptions"},
        {"H ADDMSNG", "Add orphaned files"},
        {"I XDAYS", "Kill/Move files after X days"},
        {"J XDAYSDL", "Kill/Move files after X days and no d/l"},
        {"K FILERPT", "Create file area overview"},
        {"L TOPFILE", "Most popular files"},
        {"M LOWFILE", "Least popular files"}}},
      {'2',
       {{"A COMMENT", "Add comments to ARJ/ZIP files"},
        {"B SCANA", "Scan for viruses - Method A"},
        {"C ALLFILE1", "First allfiles listing"},
        {"D ALLFILE2", "Second allfiles listing"},
        {"E ALLFILE3", "Third allfiles listing"},
        {"F ALLFILE4", "Fourth allfiles listing"},
        {"G ALLFILE5", "Fifth allfiles listing"},
        {"H NEWFILE1", "First newfiles listing"},
        {"I NEWFILE2", "Second newfiles listing"},
        {"J NEWFILE3", "Third newfiles listing"},
        {"K NEWFILE4", "Fourth newfiles listing"},
        {"L NEWFILE5", "Fifth newfiles listing"}}},
  };
  EditorHarness h;
  ASSERT_TRUE(h.start());
  // Counts the checks that really ran. Without it the test would pass unnoticed if the script
  // ended early; 13 items on page 1 and 12 on page 2 make the 25 expected below.
  int checks = 0;
  for (const auto& [page, items] : pages) {
    h.backend.key(alt('O')).key(page);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) h.backend.key(kDown);
      // The item and the page are copied into the lambda because it runs after these loops have
      // ended. The counter is captured by reference and outlives run().
      h.backend.check([&, item = items[i], page = page](const tui::Screen& s) {
        ++checks;
        EXPECT_EQ(hintOf(s), item.hint) << "page " << page << ": " << item.name;
        // The highlighted row of the submenu box shows the item, its hotkey
        // letter in the highlighted shortcut colour.
        bool shown = false;
        // Rows 1 to 23 leave out the menu bar and the status line, whose text could otherwise
        // match.
        for (int y = 1; y < 24 && !shown; ++y) {
          const std::string line = s.line(y);
          const auto x = line.find(std::string("  ") + item.name + " ");
          // The match starts at the two blanks before the item, so x + 2 is the hotkey letter and
          // x + 4 the first letter of the name. For "  A ADDHEAD " these are the A and the A of
          // ADDHEAD. A row whose letter lacks the highlighted shortcut colour 0x24 is passed over.
          if (x == std::string::npos || s.at(static_cast<int>(x) + 2, y).attr != 0x24) continue;
          shown = s.at(static_cast<int>(x) + 4, y).attr == 0x20;
        }
        EXPECT_TRUE(shown) << "page " << page << ": " << item.name;
      });
    }
    h.backend.key(kEscape).key(kEscape);
  }
  h.backend.key(alt('X'));
  h.run();
  EXPECT_EQ(checks, 25);
}

TEST(EditorFrame, OnlyTheLeftMouseButtonOpensAMenu) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  // Options begins in column 15, so column 16 of row 0 lies within that title. The same cell is
  // clicked with all three buttons, which leaves the button as the only difference.
  h.backend.click({16, 0}, 2).check([](const tui::Screen& s) { EXPECT_EQ(hintOf(s), ""); });
  h.backend.click({16, 0}, 3).check([](const tui::Screen& s) { EXPECT_EQ(hintOf(s), ""); });
  // The box has its corner at column 13, row 1. Its first item is on row 2 with the hotkey F in
  // column 16, and row 3 holds the second item in the normal colours.
  h.backend.click({16, 0}, 1).check([](const tui::Screen& s) {
    EXPECT_EQ(hintOf(s), "Toggle file area options");
    EXPECT_EQ(s.text(13, 1, 4), "\xDA\xC4\xC4\xC4");
    EXPECT_EQ(s.text(14, 2, 19), "  File Area Options");
    EXPECT_EQ(s.at(14, 2).attr, 0x20);  // highlighted item
    EXPECT_EQ(s.at(16, 2).attr, 0x24);  // its hotkey
    EXPECT_EQ(s.at(17, 2).attr, 0x20);
    EXPECT_EQ(s.at(16, 3).attr, 0x74);  // the hotkey of an item not highlighted
  });
  // A click on an item of the box chooses it.
  h.backend.click({16, 5}, 1).check([](const tui::Screen& s) {
    EXPECT_NE(s.line(3).find(" Other Options "), std::string::npos);
  });
  h.backend.key(kEscape).key(alt('X'));
  h.run();
}

TEST(EditorFrame, AboutAndProductBoxesAreCentredWithAnOkButton) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  h.backend.key(alt('I')).type("k").check([](const tui::Screen& s) {
    // 40 by 11, centred on the 80 by 23 desktop: 20,6 to 60,17.
    EXPECT_EQ(charAt(s, 20, 6), 0xC9);
    EXPECT_EQ(charAt(s, 59, 16), 0xBC);
    EXPECT_NE(textAt(s, 21, 6, 38).find(" KORVACFG "), std::string::npos);
    // The text from 1,1 to 39,7 of the box, its lines centred in 38.
    EXPECT_EQ(textAt(s, 21, 7, 38), "     Korva Toolkit Configuration      ");
    EXPECT_EQ(textAt(s, 21, 8, 38), std::string(38, ' '));
    EXPECT_EQ(textAt(s, 21, 9, 38), "             Version 2.10             ");
    EXPECT_EQ(textAt(s, 21, 10, 38), std::string(38, ' '));
    // This line only has to hold some text; its wording is left open.
    EXPECT_NE(textAt(s, 21, 11, 38), std::string(38, ' '));
    // The button starts 15 columns from the left edge in both boxes: 35 - 20 here and 32 - 17 in
    // the Product box. The 0xDC at the end is its shadow.
    EXPECT_EQ(textAt(s, 35, 14, 10), "   OK    \xDC");
    EXPECT_EQ(attrAt(s, 36, 14), 0x2F);
    EXPECT_EQ(hintOf(s), "");
  });
  // The background pattern 0xB0 is back where the corner was, which shows that the box has closed.
  h.backend.key(kEnter).check([](const tui::Screen& s) { EXPECT_EQ(charAt(s, 20, 6), 0xB0); });
  h.backend.key(alt('I')).type("p").check([](const tui::Screen& s) {
    // (80 - 45) / 2 is 17.5 and is rounded down to 17, so the last column is 17 + 45 - 1 = 61.
    EXPECT_EQ(charAt(s, 17, 6), 0xC9);  // 45 wide: 17 to 62
    EXPECT_EQ(charAt(s, 61, 16), 0xBC);
    EXPECT_NE(textAt(s, 18, 6, 43).find(" Product "), std::string::npos);
    // Three lines centred in 43, the third whole ("Configuration", not a
    // control byte that swallowed its C).
    EXPECT_EQ(textAt(s, 18, 7, 43), "       KORVA, KORVACFG and KORVAUPG        ");
    EXPECT_EQ(textAt(s, 18, 8, 43), std::string(43, ' '));
    EXPECT_EQ(textAt(s, 18, 9, 43), " Maintenance for RemoteAccess 2.00 boards  ");
    EXPECT_EQ(textAt(s, 18, 10, 43), std::string(43, ' '));
    EXPECT_EQ(textAt(s, 18, 11, 43), "   Configuration layout 2.10, revision 1   ");
    EXPECT_EQ(textAt(s, 32, 14, 10), "   OK    \xDC");
  });
  h.backend.key(kEnter).key(alt('X'));
  h.run();
}

// Runs the shell with COMSPEC not set by the test, set to a host path and set to a DOS path. Only
// the host path is taken as the program; the other two cases end in /bin/sh.
TEST(EditorFrame, DosShellLeavesTheScreenRunsTheShellAndRedraws) {
  for (const char* comspec : {"", "/bin/bash", "C:\\COMMAND.COM"}) {
    EditorHarness h;
    if (*comspec) h.environment.set("COMSPEC", comspec);
    ASSERT_TRUE(h.start());
    int presentsBefore = 0;
    // The count is taken by a check within the script, directly before Alt-Z, so that drawing done
    // earlier cannot pass for the redraw after the shell.
    h.backend.check([&](const tui::Screen&) { presentsBefore = h.backend.presents(); });
    h.backend.key(alt('Z')).check([&](const tui::Screen& s) {
      EXPECT_EQ(h.backend.resumes(), 1);
      EXPECT_GT(h.backend.presents(), presentsBefore);
      EXPECT_EQ(s.line(0).substr(0, 13), "  Information");
    });
    h.backend.key(alt('X'));
    h.run();
    EXPECT_EQ(h.backend.suspendMessage(), "Type EXIT to return to KORVACFG...");
    const std::string expected = std::string(comspec) == "/bin/bash" ? "/bin/bash" : "/bin/sh";
    // Stops here if the number of calls is not one, since the next line reads the first entry.
    ASSERT_EQ(h.runner.calls().size(), 1u) << comspec;
    EXPECT_EQ(h.runner.calls()[0].program, expected) << comspec;
  }
}

// Changes the buffers directly instead of through the dialogs, saves, and compares the file in two
// ways: raw bytes for what must pass through untouched, and the decoded record for what saving
// derives.
TEST(EditorFrame, SaveWritesTheBuffersTheDerivedPathsAndReplacesTheFile) {
  EditorHarness h;
  // Reserved strings and an odd byte behind a length travel unchanged.
  auto bytes = h.bytes(kConfig);
  // Fills bytes 4862 to 5033 with a pattern that wraps at 256: i = 36 gives 252 and i = 37 gives
  // 3. Neighbouring bytes differ, so a shifted or cleared block is noticed.
  for (int i = 0; i < 172; ++i) bytes[4 + 4858 + i] = static_cast<std::uint8_t>(i * 7);
  bytes[4 + 3998 + 85] = 0xAB;  // behind systemPath's text
  writeFileBytes(h.hostPath(kConfig), bytes);
  ASSERT_TRUE(h.start());
  auto& allfiles = h.app->buffers().input(editor::InputDialog::kAllfileListings);
  // An empty string and a single blank both count as no listing. They are saved as NOT USED with a
  // run flag of 0, while the third entry has a path and gets 1.
  allfiles[0] = "";
  allfiles[1] = " ";
  allfiles[2] = "C:\\RA\\KORVA\\LISTS\\ALL3.LST";
  h.app->buffers().logfiles[0][0] = "";
  // Longer than the field: of the 80 characters, 70 are saved.
  h.app->buffers().logfiles[1][2] = std::string(80, 'D');
  h.backend.key(alt('Q')).type("s");
  EXPECT_EQ(h.run(), editor::EditorExit::kSaved);
  EXPECT_FALSE(h.exists(kWorkingCopy));
  const auto saved = h.bytes(kConfig);
  // The sizes must agree before the ranges and single bytes of the saved file are read below.
  ASSERT_EQ(saved.size(), bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin() + 4 + 4858, bytes.begin() + 4 + 4858 + 172, saved.begin() + 4 + 4858));
  EXPECT_EQ(saved[4 + 3998 + 85], 0xAB);
  EXPECT_TRUE(std::equal(bytes.begin() + 7228, bytes.end(), saved.begin() + 7228));  // maps as copied
  const ConfigurationRecord r = h.savedRecord();
  EXPECT_EQ(r.allfilesListings[0].text(), "NOT USED");
  EXPECT_EQ(r.allfilesListings[1].text(), "NOT USED");
  EXPECT_EQ(r.allfilesListings[2].text(), "C:\\RA\\KORVA\\LISTS\\ALL3.LST");
  EXPECT_EQ(r.runAllfiles[0], 0);
  EXPECT_EQ(r.runAllfiles[1], 0);
  EXPECT_EQ(r.runAllfiles[2], 1);
  EXPECT_EQ(r.logfiles[0].path.text(), "NOT USED");
  EXPECT_EQ(r.logfiles[1].directory.text(), std::string(70, 'D'));
  EXPECT_EQ(r.runArcLog, 1);  // log file 2 is still in use
}

TEST(EditorFrame, ExitWithoutSavingLeavesTheFileAndErasesTheWorkingCopy) {
  EditorHarness h;
  const auto bytes = h.bytes(kConfig);
  ASSERT_TRUE(h.start());
  // The toggled option is confirmed with Enter, so the editor really holds a change when it exits.
  // The unchanged file then shows that leaving with "e" drops even confirmed changes.
  h.backend.key(alt('O')).type("f").key(tui::key::kTab).key(' ').key(kEnter);
  h.backend.key(alt('O')).type("1a").key(' ').key(kEscape);
  h.backend.key(alt('Q')).type("e");
  EXPECT_EQ(h.run(), editor::EditorExit::kQuit);
  EXPECT_EQ(h.bytes(kConfig), bytes);
  EXPECT_FALSE(h.exists(kWorkingCopy));
}

// A stop request (SIGTERM, SIGHUP) ends the editor wherever it waits, as
// its exit without saving does: every view ends cancelled, no key after it
// is read, the file stays as it was and the working copy is erased.
TEST(EditorFrame, AStopRequestEndsTheEditorAsAnExitWithoutSaving) {
  // The function queues the keys that bring the editor to the place named by where; the stop
  // request is added behind them.
  struct Case {
    const char* where;
    std::function<void(tui::HeadlessBackend&)> keys;
  };
  const Case cases[] = {
      {"an option dialog with a box toggled",
       [](tui::HeadlessBackend& b) { b.key(alt('O')).type("f").key(tui::key::kTab).key(' '); }},
      {"an area selection with an area toggled",
       [](tui::HeadlessBackend& b) { b.key(alt('O')).type("1a").key(' '); }},
      {"an input dialog with a path typed",
       [](tui::HeadlessBackend& b) { b.key(alt('P')).type("s").type("X:\\NEW"); }},
      {"an open menu", [](tui::HeadlessBackend& b) { b.key(alt('Q')); }},
      {"the desktop", [](tui::HeadlessBackend&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EditorHarness h;
    const auto bytes = h.bytes(kConfig);
    ASSERT_TRUE(h.start());
    c.keys(h.backend);
    // The keys behind the stop would save the configuration if they were read. The unread script,
    // the quit result and the unchanged bytes together show that they were not.
    h.backend.stop().key(alt('Q')).type("s");
    EXPECT_EQ(h.run(), editor::EditorExit::kQuit);
    EXPECT_TRUE(h.app->stopRequested());
    EXPECT_FALSE(h.backend.scriptDone()) << "keys after the stop were read";
    EXPECT_EQ(h.bytes(kConfig), bytes);
    EXPECT_FALSE(h.exists(kWorkingCopy));
  }
}

// The working copy cannot take the configuration's place: the old file
// stays and the editor says so and stays open.
class RefusingRename : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  // Fails without touching either file, so the save gets as far as the replacement and stops
  // there. The code is the DOS error 5 that the message box shows.
  platform::DosStatus rename(std::string_view, std::string_view) override {
    return platform::dos::kAccessDenied;
  }
};

// Notes the directories that are synced after a rename.
class RecordingSync : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  // Notes the path exactly as the caller spelled it, then passes the call on so that saving goes
  // on as usual.
  platform::DosStatus syncDirectory(std::string_view path) override {
    synced.emplace_back(path);
    return FileSystemWrapper::syncDirectory(path);
  }
  // Keeps order and repeats, so comparing it with a one-element list also proves that the
  // directory was synced just once.
  std::vector<std::string> synced;
};

// The directory is expected in the spelling that was typed, with backslashes or slashes. A bare
// file name has no directory part and must give the current directory, which is why that is set
// first.
TEST(EditorFrame, SaveSyncsTheDirectoryThatHoldsTheFile) {
  struct Case {
    const char* typed;
    const char* directory;
  };
  for (const Case& c : {Case{"C:\\RA\\KORVA\\KORVA.CFG", "C:\\RA\\KORVA"},
                        Case{"C:/RA/KORVA/KORVA.CFG", "C:/RA/KORVA"}, Case{"KORVA.CFG", "C:\\RA\\KORVA"}}) {
    EditorHarness h;
    (void)h.fs.changeDirectory("C:\\RA\\KORVA");
    RecordingSync recording(h.fs);
    // The platform is put together by hand instead of by h.start(), so that the editor's file
    // calls go through the recorder. The recorder and the platform are declared before the app and
    // so outlive it.
    platform::Platform host{recording, h.console, h.clock, h.random, h.environment, h.runner, h.stop};
    const std::vector<std::string> args{c.typed};
    auto files = editor::startEditor(host, args);
    ASSERT_TRUE(files) << c.typed;
    editor::EditorApp app(h.backend, host, *files);
    h.backend.key(alt('Q')).type("s");
    EXPECT_EQ(app.runEditor(), editor::EditorExit::kSaved) << c.typed;
    EXPECT_EQ(recording.synced, std::vector<std::string>{c.directory}) << c.typed;
    EXPECT_FALSE(h.exists(kWorkingCopy)) << c.typed;
  }
}

TEST(EditorFrame, AFailedSaveKeepsTheOldFileAndSaysSo) {
  EditorHarness h;
  const auto bytes = h.bytes(kConfig);
  RefusingRename refusing(h.fs);
  platform::Platform host{refusing, h.console, h.clock, h.random, h.environment, h.runner, h.stop};
  const std::vector<std::string> args{kConfig};
  auto files = editor::startEditor(host, args);
  ASSERT_TRUE(files);
  editor::EditorApp app(h.backend, host, *files);
  // Gives the save something to change; otherwise an unchanged file would prove nothing.
  app.buffers().input(editor::InputDialog::kArchiveTypes)[0] = "ARC";
  h.backend.key(alt('Q')).type("s").check(
      [](const tui::Screen& s) { EXPECT_NE(s.line(10).find("Save failed (error 5);"), std::string::npos); });
  // Enter closes the message. That Alt-X is still needed and ends in kQuit shows that the failed
  // save left the editor open.
  h.backend.key(kEnter).key(alt('X'));
  EXPECT_EQ(app.runEditor(), editor::EditorExit::kQuit);
  EXPECT_EQ(h.bytes(kConfig), bytes);
  EXPECT_EQ(h.backend.bells(), 1);
}

}  // namespace
}  // namespace korva::test

namespace korva::test {
namespace {

// DOS names ignore case, while the host's file system may not, so the directory is listed on the
// host side, where a second file in small letters would show up.
TEST(EditorFrame, SavingUnderATypedNameInSmallLettersReplacesTheOneFile) {
  EditorHarness h;
  ASSERT_TRUE(h.start({"c:\\ra\\korva\\korva.cfg"}));
  h.app->buffers().input(editor::InputDialog::kArchiveTypes)[0] = "ARC";
  h.backend.key(tui::key::alt('Q')).type("s");
  EXPECT_EQ(h.run(), editor::EditorExit::kSaved);
  // One configuration file, under its name on disk; no second one in small
  // letters beside it, no working copy left.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(h.board.host("C:\\RA\\KORVA"))) {
    const std::string name = entry.path().filename().string();
    // Looks for the extension in both spellings and for names containing $$$, so a duplicate or a
    // leftover working copy would lengthen the list.
    if (name.find(".cfg") != std::string::npos || name.find(".CFG") != std::string::npos ||
        name.find("$$$") != std::string::npos)
      names.push_back(name);
  }
  EXPECT_EQ(names, std::vector<std::string>{"KORVA.CFG"});
  // The new archive type shows that the one remaining file is the saved one and not the old
  // configuration.
  EXPECT_EQ(h.savedRecord().allfilesArchiveType.text(), "ARC");
}

}  // namespace
}  // namespace korva::test
