// A configuration whose area maps are not all in the file: the editor
// repairs them in the working copy when it loads the file and says so, the
// area selections then work, and an error while editing leaves no working
// copy behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "korvacfg/editor_harness.h"
#include "platform/dos_error.h"

namespace korva::test {
namespace {

using tui::key::alt;
using tui::key::kEscape;

bool screenHolds(const tui::Screen& s, const std::string& text) {
  for (int y = 0; y < s.height(); ++y) {
    if (s.line(y).find(text) != std::string::npos) return true;
  }
  return false;
}

struct DamageCase {
  const char* name;
  std::size_t cutTo;          // 0: the file keeps its size
  std::uint16_t headerBytes;  // 0: the header keeps its map size
  std::size_t wholeMaps;      // maps still read from the file
};

class DamagedMaps : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedMaps, AreRepairedWhenLoadedAndTheSelectionsWork) {
  const DamageCase& c = GetParam();
  EditorHarness h;
  std::vector<std::uint8_t> file = h.bytes(kConfig);
  ASSERT_EQ(file[0], 1) << "a board of up to eight areas";
  ASSERT_EQ(file.size(), 7228u + 26);
  for (std::size_t k = 0; k < 26; ++k) file[7228 + k] = static_cast<std::uint8_t>(0x40 + k);
  if (c.cutTo != 0) file.resize(c.cutTo);
  if (c.headerBytes != 0) {
    file[0] = static_cast<std::uint8_t>(c.headerBytes & 0xFF);
    file[1] = static_cast<std::uint8_t>(c.headerBytes >> 8);
  }
  writeFileBytes(h.hostPath(kConfig), file);

  ASSERT_TRUE(h.start());
  const auto copy = h.bytes(kWorkingCopy);
  ASSERT_EQ(copy.size(), 7228u + 26);
  EXPECT_EQ(copy[0], 1);
  EXPECT_EQ(copy[1], 0);
  for (std::size_t k = 0; k < 26; ++k) {
    // What the file still holds is kept; a lost map includes every area.
    EXPECT_EQ(copy[7228 + k], k < c.wholeMaps ? 0x40 + k : 0xFF) << "map " << k;
  }

  bool told = false;
  bool listed = false;
  h.backend.check([&](const tui::Screen& s) {
    told = screenHolds(s, "C:\\RA\\KORVA\\KORVA.CFG") && screenHolds(s, "repaired");
  });
  // Options, page 1, ADDHEAD: the map lost from the file.
  h.backend.key(tui::key::kEnter).key(alt('O')).type("1a").check([&](const tui::Screen& s) {
    listed = screenHolds(s, " ADDHEAD Area Selection ");
  });
  h.backend.key(kEscape).key(alt('X'));
  EXPECT_EQ(h.run(), editor::EditorExit::kQuit);
  EXPECT_TRUE(told) << "a message box names the file and says the maps were repaired";
  EXPECT_TRUE(listed);
  EXPECT_EQ(h.bytes(kConfig), file) << "quitting leaves the file as it was";
  EXPECT_FALSE(h.exists(kWorkingCopy));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedMaps,
                         ::testing::Values(DamageCase{"CutInTheMaps", 7240, 0, 12},
                                           DamageCase{"CutBeforeTheMaps", 7228, 0, 0},
                                           DamageCase{"MapSizeFFFF", 0, 0xFFFF, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedMaps, WholeMapsAreLoadedWithoutAWord) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  bool quiet = false;
  h.backend.check([&](const tui::Screen& s) { quiet = !screenHolds(s, "repaired"); });
  h.backend.key(alt('X'));
  EXPECT_EQ(h.run(), editor::EditorExit::kQuit);
  EXPECT_TRUE(quiet);
}

TEST(DamagedMaps, AnErrorWhileEditingLeavesNoWorkingCopy) {
  EditorHarness h;
  ASSERT_TRUE(h.start());
  // The working copy loses its maps behind the editor's back.
  std::filesystem::resize_file(h.hostPath(kWorkingCopy), 7240);
  h.backend.key(alt('O')).type("1a").key(kEscape).key(alt('X'));
  int code = 0;
  try {
    (void)h.run();
  } catch (const platform::DosError& e) {
    code = e.code();
  }
  EXPECT_EQ(code, platform::dos::kDiskRead);
  EXPECT_FALSE(h.exists(kWorkingCopy));
  EXPECT_TRUE(h.exists(kConfig));
}

}  // namespace
}  // namespace korva::test
