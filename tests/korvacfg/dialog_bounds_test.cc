// Every dialog of the editor opened from its menu item: frame at the
// specified bounds, title, row labels, buttons, and the Tab order through
// the rows and the two buttons.
#include <gtest/gtest.h>

#include "korvacfg/editor_harness.h"

namespace korva::test {
namespace {

using tui::key::alt;

// One dialog and what its screen must show. An empty label list means that just the frame, title,
// shadow and buttons are compared.
struct DialogCase {
  std::vector<int> keys;  // from the menu bar to the open dialog
  std::string title;
  tui::Rect bounds;                 // desktop columns and lines
  std::vector<std::string> labels;  // row labels (input dialogs), without tildes
  tui::Point accept;                // relative to the frame
  tui::Point discard;
};

// Opens the menu with Alt and its letter, then sends each character of items as a plain key.
// keysOf('M', "n5") gives Alt-M, n, 5.
std::vector<int> keysOf(char menu, const std::string& items) {
  std::vector<int> keys{alt(menu)};
  for (char c : items) keys.push_back(c);
  return keys;
}

// Built on the first call and shared by the bounds test and the Tab test, so a new entry is run by
// both unless the Tab test's filter skips it.
const std::vector<DialogCase>& cases() {
  static const std::vector<DialogCase> all = {
      {keysOf('O', "b"), "Bulletin Options", {13, 1, 66, 21}, {}, {10, 17}, {34, 17}},
      {keysOf('O', "m"), "Message/Maintenance Options", {12, 4, 65, 16}, {}, {10, 9}, {30, 9}},
      {keysOf('O', "o"), "Other Options", {13, 2, 65, 21}, {}, {10, 16}, {30, 16}},
      {keysOf('P', "s"),
       "System Paths",
       {10, 0, 67, 23},
       {"KORVA System Path", "KORVA Logfile", "RA Logfile", "Mailer Logfile", "User File Backups",
        ".TIC Files", "TIC Configuration", "Temp Directory", "Work Directory"},
       {13, 20},
       {36, 20}},
      {keysOf('P', "1"),
       "Bulletin Paths - 1",
       {10, 1, 67, 18},
       {"Message Base", "File Area", "Daily Uploads", "Daily Downloads", "Most Popular Files",
        "Least Popular Files"},
       {13, 14},
       {36, 14}},
      {keysOf('P', "2"),
       "Bulletin Paths - 2",
       {10, 1, 67, 22},
       {"Low Uploaders", "Low Downloaders", "Low Message Posters", "Low Callers", "Top Uploaders",
        "Top Downloaders", "Top Callers", "Top Posters"},
       {13, 18},
       {36, 18}},
      {keysOf('M', "a"),
       "Allfile Listings",
       {10, 5, 67, 20},
       {"1st Allfiles List", "2nd Allfiles List", "3rd Allfiles List", "4th Allfiles List",
        "5th Allfiles List"},
       {13, 12},
       {36, 12}},
      {keysOf('M', "n5"),
       "Newfile Information",
       {10, 5, 67, 14},
       {"Path/Filename", "Age To Include"},
       {13, 6},
       {36, 6}},
      {keysOf('M', "l3"),
       "Logfile Information",
       {10, 5, 67, 16},
       {"Path/Filename", "First 2 Letters", "Directory"},
       {13, 8},
       {36, 8}},
      {keysOf('T', "m"),
       "Other Information",
       {10, 1, 67, 22},
       {"Days Delete", "Days Delete No D/L", "Missing Desc.", "Area To Post", "Virus Scanner",
        "Virus Paramters", "Top/Least Users", "Top/Least Files"},
       {13, 18},
       {36, 18}},
      {keysOf('C', "c"),
       "Compression Programs",
       {13, 3, 70, 22},
       {"1 ARC", "2 ARJ", "3 LZH", "4 PAK", "5 ZIP", "6 ZOO", "7 SQZ"},
       {13, 16},
       {36, 16}},
      {keysOf('C', "d"), "Decompression Programs", {13, 3, 70, 22}, {"1 ARC", "2 ARJ"}, {13, 16}, {36, 16}},
      {keysOf('C', "e"), "Decompression Parameters", {13, 3, 70, 22}, {"1 ARC"}, {13, 16}, {36, 16}},
      {keysOf('C', "o"),
       "Compression Parameters",
       {13, 3, 70, 22},
       {"1 ARC", "2 ARJ", "3 LZH", "4 PAK", "5 ZIP", "6 ZOO", "7 SQZ"},
       {13, 16},
       {36, 16}},
      {keysOf('T', "a"),
       "Archive Types",
       {23, 3, 57, 18},
       {"Allfiles Archive Type", "Newfiles Archive Type", "Logfile Archive Type", "Backup Archive Type",
        "Re-Archive Type"},
       {5, 12},
       {20, 12}},
  };
  return all;
}

TEST(DialogBounds, EveryDialogStandsWhereItsItemSays) {
  for (const DialogCase& c : cases()) {
    EditorHarness h;
    ASSERT_TRUE(h.start());
    // Keys and checks are only queued here; they take effect inside h.run(). The check captures c
    // and b by reference, so both must outlive that call.
    for (int k : c.keys) h.backend.key(k);
    const tui::Rect b = c.bounds;
    h.backend.check([&](const tui::Screen& s) {
      EXPECT_EQ(charAt(s, b.a.x, b.a.y), 0xC9) << c.title;
      EXPECT_EQ(charAt(s, b.b.x - 1, b.b.y - 1), 0xBC) << c.title;
      EXPECT_EQ(charAt(s, b.b.x - 1, b.a.y), 0xBB) << c.title;
      EXPECT_EQ(textAt(s, b.a.x, b.a.y, b.width()).find(" " + c.title + " ") != std::string::npos, true)
          << c.title;
      // The shadow beside the frame.
      if (b.b.x + 1 < 80) {
        // Column b.b.x is the first one right of the frame, and the shadow starts one line below
        // the frame's top. The guard keeps the lookup on an 80 column screen.
        EXPECT_EQ(attrAt(s, b.b.x, b.a.y + 1), 0x08) << c.title;
      }
      for (std::size_t r = 0; r < c.labels.size(); ++r) {
        const int line = b.a.y + 2 + 2 * static_cast<int>(r);
        // One cell more than the label is compared, because a blank precedes the text.
        EXPECT_EQ(textAt(s, b.a.x + 2, line, static_cast<int>(c.labels[r].size()) + 1), " " + c.labels[r])
            << c.title << " row " << r;
      }
      EXPECT_EQ(textAt(s, b.a.x + c.accept.x, b.a.y + c.accept.y, 10), " Accept  \xDC") << c.title;
      EXPECT_EQ(textAt(s, b.a.x + c.discard.x, b.a.y + c.discard.y, 10), " Discard \xDC") << c.title;
      EXPECT_EQ(textAt(s, b.a.x + c.accept.x + 1, b.a.y + c.accept.y + 1, 9), std::string(9, '\xDF'))
          << c.title;
    });
    h.backend.key(tui::key::kEscape).key(alt('X'));
    h.run();
    // A check that was never reached would otherwise pass unnoticed, since the expectations sit
    // inside the queued script.
    EXPECT_TRUE(h.backend.scriptDone()) << c.title;
  }
}

TEST(DialogBounds, TabWalksTheRowsThenAcceptAndDiscardAndWrapsAround) {
  for (const DialogCase& c : cases()) {
    // A walk needs at least two rows. The two Programs dialogs are left out by title, and
    // Decompression Parameters and the three Options dialogs by their label count.
    if (c.labels.size() < 2 || c.title.find("Programs") != std::string::npos) continue;
    const auto rows = c.labels.size();
    EditorHarness h;
    ASSERT_TRUE(h.start());
    for (int k : c.keys) h.backend.key(k);
    std::vector<int> cursorLines;
    // A hidden cursor is noted as -1, which is how a focused button shows here, so Accept and
    // Discard look alike. Otherwise the screen line is turned into a desktop line, which is one
    // less.
    auto note = [&](const tui::Screen& s) { cursorLines.push_back(s.cursor.x < 0 ? -1 : s.cursor.y - 1); };
    h.backend.check(note);
    // The first row has the focus already, so rows - 1 presses reach the last row, two more pass
    // the buttons, and the final one wraps around. Newfile Information, with two rows and its top
    // at 5, gives 7, 9, -1, -1, 7, and then -1 after Shift-Tab.
    for (std::size_t i = 0; i < rows + 2; ++i) h.backend.key(tui::key::kTab).check(note);
    h.backend.key(tui::key::kShiftTab).check(note);
    h.backend.key(tui::key::kEscape).key(alt('X'));
    h.run();
    std::vector<int> expected;
    for (std::size_t r = 0; r < rows; ++r) expected.push_back(c.bounds.a.y + 2 + 2 * static_cast<int>(r));
    expected.push_back(-1);  // Accept
    expected.push_back(-1);  // Discard
    expected.push_back(expected.front());
    expected.push_back(-1);  // back to Discard
    // The lengths are compared too, so a check that did not run fails the test here.
    EXPECT_EQ(cursorLines, expected) << c.title;
  }
}

// Alt with a label's marked letter moves the focus to its input line; where
// two labels mark the same letter, the upper one takes it.
TEST(DialogBounds, LabelHotkeysFocusTheirInputLines) {
  struct Labels {
    std::vector<int> keys;
    int top;  // desktop line of the frame
    // Labels from the top row down, with the hotkey letter between tildes; the position in the
    // list gives the row's line.
    std::vector<std::string> marked;
  };
  const std::vector<Labels> dialogs = {
      {keysOf('P', "s"),
       0,
       {"~K~ORVA System Path", "KOR~V~A Logfile", "R~A~ Logfile", "~M~ailer Logfile", "~U~ser File Backups",
        ".~T~IC Files", "T~I~C Configuration", "T~e~mp Directory", "~W~ork Directory"}},
      {keysOf('P', "1"),
       1,
       {"~M~essage Base", "~F~ile Area", "~D~aily Uploads", "D~a~ily Downloads", "Most ~P~opular Files",
        "~L~east Popular Files"}},
      {keysOf('P', "2"),
       1,
       {"Low ~U~ploaders", "Low ~D~ownloaders", "Low ~M~essage Posters", "Low ~C~allers", "Top ~U~ploaders",
        "Top ~D~ownloaders", "Top ~C~allers", "Top ~P~osters"}},
      {keysOf('M', "a"),
       5,
       {"~1~st Allfiles List", "~2~nd Allfiles List", "~3~rd Allfiles List", "~4~th Allfiles List",
        "~5~th Allfiles List"}},
      {keysOf('M', "n1"), 5, {"~P~ath/Filename", "~A~ge To Include"}},
      {keysOf('M', "l1"), 5, {"~P~ath/Filename", "~F~irst 2 Letters", "~D~irectory"}},
      {keysOf('T', "m"),
       1,
       {"D~a~ys Delete", "Da~y~s Delete No D/L", "~M~issing Desc.", "A~r~ea To Post", "~V~irus Scanner",
        "V~i~rus Paramters", "~T~op/Least Users", "Top/~L~east Files"}},
      {keysOf('C', "c"), 3, {"~1~ ARC", "~2~ ARJ", "~3~ LZH", "~4~ PAK", "~5~ ZIP", "~6~ ZOO", "~7~ SQZ"}},
      {keysOf('T', "a"),
       3,
       {"~A~llfiles Archive Type", "~N~ewfiles Archive Type", "~L~ogfile Archive Type",
        "~B~ackup Archive Type", "~R~e-Archive Type"}},
  };
  for (const Labels& d : dialogs) {
    EditorHarness h;
    ASSERT_TRUE(h.start());
    for (int k : d.keys) h.backend.key(k);
    std::vector<int> expected;
    std::vector<int> seen;
    // From the last row up, so that every press moves the focus.
    for (std::size_t r = d.marked.size(); r-- > 0;) {
      const std::string& label = d.marked[r];
      const char letter = label[label.find('~') + 1];
      std::size_t first = r;
      for (std::size_t q = 0; q < r; ++q)
        if (d.marked[q][d.marked[q].find('~') + 1] == letter) first = std::min(first, q);
      // The letter is read now, while the cursor line is recorded when the script runs. Both lists
      // grow in the same order, so they can be compared entry by entry.
      h.backend.key(alt(letter)).check([&seen](const tui::Screen& s) { seen.push_back(s.cursor.y - 1); });
      expected.push_back(d.top + 2 + 2 * static_cast<int>(first));
    }
    h.backend.key(tui::key::kEscape).key(alt('X'));
    h.run();
    EXPECT_EQ(seen, expected) << d.marked.front();
  }
}

}  // namespace
}  // namespace korva::test
