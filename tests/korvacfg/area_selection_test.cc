// The area selection dialogs: the list built from FILES.RA and the map in
// the working copy, toggling and walking down, writing the map back, and
// scrolling without reading FILES.RA again.
#include <gtest/gtest.h>

#include "korvacfg/editor_harness.h"
#include "platform/file_system_wrapper.h"

namespace korva::test {
namespace {

using tui::key::alt;
using tui::key::kDown;
using tui::key::kEscape;

std::string item(int n, const std::string& name, bool marked) {
  std::string text = std::to_string(n) + ". " + name;
  text.resize(std::to_string(n).size() + 2 + 40, ' ');
  if (marked) text += " \xFE";
  return text;
}

// The same, as the list line shows it: padded with blanks to `width`.
std::string shown(int n, const std::string& name, bool marked, std::size_t width = 45) {
  std::string text = item(n, name, marked);
  text.resize(width, ' ');
  return text;
}

// The FILES.RA area name of area n, as the generator wrote it.
std::string areaName(EditorHarness& h, int n) { return h.board.area(static_cast<std::uint32_t>(n)).name; }

TEST(AreaSelection, ListsNamedAreasWithTheirOwnNumbersAndMarks) {
  auto spec = Board::smallPlan();
  spec.unnamedAreas = {3};
  EditorHarness h(spec);
  ASSERT_TRUE(h.start());
  // Leave area 2 out of ADDHEAD (map 18) in the working copy.
  std::vector<std::uint8_t> map = readAreaMap(h.fs, kWorkingCopy, area_map::kAddHead, 1);
  map[0] = static_cast<std::uint8_t>(map[0] & ~0x02);
  writeAreaMap(h.fs, kWorkingCopy, area_map::kAddHead, map);
  const bool areaOneIn = (map[0] & 1) != 0;

  bool seen = false;
  h.backend.key(alt('O')).type("1a").check([&](const tui::Screen& s) {
    seen = true;
    EXPECT_EQ(charAt(s, 10, 1), 0xC9);
    EXPECT_EQ(charAt(s, 69, 21), 0xBC);
    EXPECT_NE(textAt(s, 11, 1, 58).find(" ADDHEAD Area Selection "), std::string::npos);
    EXPECT_EQ(textAt(s, 12, 2, 45), shown(1, areaName(h, 1), areaOneIn));
    EXPECT_EQ(textAt(s, 12, 3, 45), shown(2, areaName(h, 2), false));
    EXPECT_EQ(textAt(s, 12, 4, 45), shown(4, areaName(h, 4), true));
    EXPECT_EQ(textAt(s, 12, 5, 45), std::string(45, ' '));
    EXPECT_EQ(attrAt(s, 12, 2), 0x2F);  // the focused item
    EXPECT_EQ(attrAt(s, 12, 3), 0x30);
    // The scroll bar on the frame's right edge.
    EXPECT_EQ(charAt(s, 69, 2), 0x1E);
    EXPECT_EQ(charAt(s, 69, 20), 0x1F);
    EXPECT_EQ(attrAt(s, 69, 10), 0x13);
  });
  h.backend.key(kEscape).key(alt('X'));
  h.run();
  EXPECT_TRUE(seen);
}

TEST(AreaSelection, SpaceTogglesAndWalksDownAndTheMapGoesToTheWorkingCopy) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  const auto configBefore = h.bytes(kConfig);
  const std::uint8_t before = readAreaMap(h.fs, kWorkingCopy, area_map::kPack, 1)[0];
  // PACK is item C of page 1.  Toggle areas 1 and 2, skip 3, toggle 4, then
  // press Space on the last item again: the focus stays there.
  h.backend.key(alt('O')).type("1c").key(' ').key(' ').key(kDown).key(' ');
  h.backend.check([&](const tui::Screen& s) {
    const bool fourIn = ((before ^ 0x0B) >> 3) & 1;
    EXPECT_EQ(textAt(s, 12, 5, 45), shown(4, areaName(h, 4), fourIn));
    EXPECT_EQ(attrAt(s, 12, 5), 0x2F);
  });
  h.backend.key(' ').key(kEscape);
  h.backend.check([&](const tui::Screen&) {
    EXPECT_EQ(readAreaMap(h.fs, kWorkingCopy, area_map::kPack, 1)[0], before ^ 0x03);
    EXPECT_EQ(h.bytes(kConfig), configBefore);
  });
  h.backend.key(alt('Q')).type("s");
  h.run();
  EXPECT_EQ(readAreaMap(h.fs, kConfig, area_map::kPack, 1)[0], before ^ 0x03);
}

TEST(AreaSelection, DoubleClickTogglesAndQuittingThrowsTheMapsAway) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  const auto configBefore = h.bytes(kConfig);
  const std::uint8_t before = readAreaMap(h.fs, kWorkingCopy, area_map::kNewfile1 + 4, 1)[0];
  // Page 2, NEWFILE5 (item L); double click on area 2's line.
  h.backend.key(alt('O')).type("2l").click({20, 4}, 1, true).key(kEscape);
  h.backend.check([&](const tui::Screen&) {
    EXPECT_EQ(readAreaMap(h.fs, kWorkingCopy, area_map::kNewfile1 + 4, 1)[0], before ^ 0x02);
  });
  h.backend.key(alt('Q')).type("e");
  EXPECT_EQ(h.run(), editor::EditorExit::kQuit);
  EXPECT_EQ(h.bytes(kConfig), configBefore);
  EXPECT_FALSE(h.exists(kWorkingCopy));
}

// Counts the opens of FILES.RA.
class CountingFileSystem : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                            platform::OpenMode mode) override {
    if (path.find("FILES.RA") != std::string_view::npos) ++filesRaOpens;
    return FileSystemWrapper::open(path, mode);
  }
  int filesRaOpens = 0;
};

TEST(AreaSelection, ScrollingDoesNotReadFilesRaAgainButEachToggleDoes) {
  auto spec = Board::smallPlan();
  spec.areas = 60;
  spec.filesPerArea = 1;
  EditorHarness h(spec);
  CountingFileSystem counting(h.fs);
  platform::Platform host{counting, h.console, h.clock, h.random, h.environment, h.runner, h.stop};
  const std::vector<std::string> args{kConfig};
  auto files = editor::startEditor(host, args);
  ASSERT_TRUE(files);
  editor::EditorApp app(h.backend, host, *files);
  int opensAtStart = 0;
  h.backend.key(alt('O')).type("1b").check([&](const tui::Screen&) { opensAtStart = counting.filesRaOpens; });
  for (int i = 0; i < 40; ++i) h.backend.key(kDown);
  h.backend.key(tui::key::kPageDown).key(tui::key::kEnd).key(tui::key::kHome).key(tui::key::kPageDown);
  h.backend.check([&](const tui::Screen& s) {
    EXPECT_EQ(counting.filesRaOpens, opensAtStart);
    // Home then one page down: item 17 is focused on the bottom line, and
    // the thumb stands at 16 of 59 on the bar's 17 cells.
    EXPECT_EQ(textAt(s, 12, 17, 4), "17. ");
    EXPECT_EQ(attrAt(s, 12, 17), 0x2F);
    EXPECT_EQ(charAt(s, 69, 7), 0xFE);
    EXPECT_EQ(charAt(s, 69, 6), 0xB1);
  });
  h.backend.key(' ').check([&](const tui::Screen&) { EXPECT_EQ(counting.filesRaOpens, opensAtStart + 1); });
  h.backend.key(kEscape).key(alt('X'));
  app.runEditor();
}

}  // namespace
}  // namespace korva::test

namespace korva::test {
namespace {

TEST(AreaSelection, EveryPageItemEditsTheMapOfItsTask) {
  struct Item {
    char page;
    char letter;
    const char* task;
    std::size_t map;
  };
  const std::vector<Item> items = {
      {'1', 'a', "ADDHEAD", 18}, {'1', 'b', "ABC", 19},       {'1', 'c', "PACK", 20},
      {'1', 'd', "DLCOUNT", 21}, {'1', 'e', "FREQCOUNT", 22}, {'1', 'f', "REARC", 11},
      {'1', 'g', "KILLORP", 23}, {'1', 'h', "ADDMSNG", 24},   {'1', 'i', "XDAYS", 14},
      {'1', 'j', "XDAYSDL", 15}, {'1', 'k', "FILERPT", 12},   {'1', 'l', "TOPFILE", 16},
      {'1', 'm', "LOWFILE", 17}, {'2', 'a', "COMMENT", 13},   {'2', 'b', "SCANA", 10},
      {'2', 'c', "ALLFILE1", 0}, {'2', 'd', "ALLFILE2", 1},   {'2', 'e', "ALLFILE3", 2},
      {'2', 'f', "ALLFILE4", 3}, {'2', 'g', "ALLFILE5", 4},   {'2', 'h', "NEWFILE1", 5},
      {'2', 'i', "NEWFILE2", 6}, {'2', 'j', "NEWFILE3", 7},   {'2', 'k', "NEWFILE4", 8},
      {'2', 'l', "NEWFILE5", 9},
  };
  EditorHarness h;
  ASSERT_TRUE(h.start());
  std::vector<std::uint8_t> maps(26);
  for (std::size_t k = 0; k < 26; ++k) maps[k] = readAreaMap(h.fs, kWorkingCopy, k, 1)[0];
  for (const Item& item : items) {
    h.backend.key(tui::key::alt('O')).key(item.page).key(item.letter);
    h.backend.check([&, item](const tui::Screen& s) {
      EXPECT_NE(textAt(s, 11, 1, 58).find(std::string(" ") + item.task + " Area Selection "),
                std::string::npos)
          << item.task;
    });
    h.backend.key(' ').key(kEscape);
    h.backend.check([&, item](const tui::Screen&) {
      maps[item.map] ^= 0x01;
      for (std::size_t k = 0; k < 26; ++k)
        EXPECT_EQ(readAreaMap(h.fs, kWorkingCopy, k, 1)[0], maps[k]) << item.task << " map " << k;
    });
  }
  h.backend.key(tui::key::alt('X'));
  h.run();
  EXPECT_TRUE(h.backend.scriptDone());  // every check above ran; BAK's map (25) was never touched
}

}  // namespace
}  // namespace korva::test

namespace korva::test {
namespace {

TEST(AreaSelection, AnEmptyFilesRaGivesEmptyMapsAndAnEmptyList) {
  EditorHarness h;
  writeFileBytes(h.hostPath("C:\\RA\\FILES.RA"), std::vector<std::uint8_t>{});
  ASSERT_TRUE(h.start());
  EXPECT_EQ(h.files->areaCount, 0u);
  EXPECT_EQ(h.bytes(kWorkingCopy).size(), 7228u);
  h.backend.key(tui::key::alt('O')).type("1b").key(' ').key(kDown).check([](const tui::Screen& s) {
    EXPECT_EQ(textAt(s, 12, 2, 20), std::string(20, ' '));
  });
  h.backend.key(kEscape).key(tui::key::alt('Q')).type("s");
  EXPECT_EQ(h.run(), editor::EditorExit::kSaved);
  const auto saved = h.bytes(kConfig);
  EXPECT_EQ(saved.size(), 7228u);
  EXPECT_EQ(saved[0], 0);
}

}  // namespace
}  // namespace korva::test
