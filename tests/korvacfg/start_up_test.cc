// The console phase: usage text, the creation and revision prompts, the
// FILES.RA search, the working copy and the resizing of its area maps.
#include <gtest/gtest.h>

#include "common/text.h"
#include "korvacfg/editor_harness.h"
#include "platform/file_system_wrapper.h"

namespace korva::test {
namespace {

using editor::workingCopyNameFor;

// Drives the editor's console phase in-process through EditorHarness, which supplies an in-memory
// console, an environment and a file system that the tests can alter before starting. Keys for a
// prompt are queued with pushKey before start, because start runs the whole phase and returns
// whether the editor may open. After that the transcript, the loaded h.files and the bytes on disk
// are compared with what is expected. Tests that go on into the editor queue Alt-X first and then
// call run, which ends without saving and removes the working copy.
std::vector<std::string> lines(const platform::MemoryConsole& c) { return c.lines(); }

TEST(StartUp, WithoutArgumentShowsUsageInRedAndWhite) {
  EditorHarness h;
  EXPECT_FALSE(h.start({}));
  const auto& t = h.console.transcript();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].text, "Error: Configuration file must be passed on command line");
  EXPECT_EQ(t[1].text, "");
  EXPECT_EQ(t[2].text, "Usage: KORVACFG <config file>");
  EXPECT_EQ(t[3].text, "Example: KORVACFG c:\\ra\\korva\\korva.cfg");
  // Colours are kept per character as DOS attributes: 0x04 is red and 0x0F bright white, both on
  // black. Looking at the last character of the example line shows that white lasts to its end.
  EXPECT_EQ(t[0].colours.front(), 0x04);
  EXPECT_EQ(t[2].colours.front(), 0x0F);
  EXPECT_EQ(t[3].colours.back(), 0x0F);
  // The console has to be handed back in the normal light grey, or the user's prompt would stay
  // white.
  EXPECT_EQ(h.console.colour(), 0x07);
  // A usage error: every line of it goes to standard error.
  EXPECT_EQ(h.console.errorLines().size(), 4u);
}

TEST(StartUp, MissingFileDeclinedWithAnyOtherKeyCreatesNothing) {
  // 27 is Escape. Capital N counts as a refusal like any unrelated key; the accepting keys are
  // tested separately.
  for (int key : std::vector<int>{'n', 'N', 'x', 27}) {
    EditorHarness h;
    h.console.pushKey(key);
    EXPECT_FALSE(h.start({"c:\\ra\\korva\\new.cfg"}));
    EXPECT_EQ(lines(h.console),
              (std::vector<std::string>{"File Not Found: C:\\RA\\KORVA\\NEW.CFG", "Create? [Y/n]"}));
    EXPECT_FALSE(h.exists("C:\\RA\\KORVA\\NEW.CFG"));
    EXPECT_FALSE(h.exists("C:\\RA\\KORVA\\NEW.$$$"));
  }
}

// Opens of one path fail with a DOS code, as when another program holds
// the file with a sharing mode that denies it.
class RefusingOpen : public platform::FileSystemWrapper {
 public:
  // The path has to be given in capitals, because open raises only the requested name to capitals
  // before comparing; a small letter in path_ would never match.
  RefusingOpen(platform::FileSystem& inner, std::string path, std::uint16_t code)
      : FileSystemWrapper(inner), path_(std::move(path)), code_(code) {}
  platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                            platform::OpenMode mode) override {
    // The mode is not looked at, so opening for reading is refused just like opening for writing.
    if (upperCase(path) == path_) return platform::DosStatus(code_);
    return FileSystemWrapper::open(path, mode);
  }

 private:
  std::string path_;
  std::uint16_t code_;
};

TEST(StartUp, AFileThatExistsButCannotBeOpenedIsNeverReplaced) {
  struct Case {
    const char* name;
    const char* path;
    std::uint16_t refusal;  // 0: the real file system refuses by itself
    const char* shown;
  };
  for (const Case& c :
       {Case{"held by another program", "C:\\RA\\KORVA\\KORVA.CFG", platform::dos::kSharingViolation,
             "Error - Could not open C:\\RA\\KORVA\\KORVA.CFG - Error code 32"},
        Case{"access denied", "C:\\RA\\KORVA\\KORVA.CFG", platform::dos::kAccessDenied,
             "Error - Could not open C:\\RA\\KORVA\\KORVA.CFG - Error code 5"},
        Case{"a directory", "C:\\RA\\KORVA", 0, "Error - Could not open C:\\RA\\KORVA - Error code "}}) {
    const std::string cause = c.refusal == platform::dos::kAccessDenied ? "): access denied"
                              : c.refusal == 0                          ? "): is a directory, not a file"
                                               : "): cannot be opened (DOS error 32)";
    EditorHarness h;
    const auto before = h.bytes(kConfig);
    RefusingOpen refusing(h.fs, c.path, c.refusal);
    // With refusal 0 the wrapper is bypassed and the harness's own file system meets the
    // directory. The cast gives both branches the interface type, so that one reference can hold
    // either.
    platform::FileSystem& fs = c.refusal != 0 ? static_cast<platform::FileSystem&>(refusing) : h.fs;
    platform::Platform host{fs, h.console, h.clock, h.random, h.environment, h.runner, h.stop};
    h.console.pushKey('\r');  // would say yes to a creation prompt
    // Calls startEditor directly rather than h.start, so that the host carries the file system
    // chosen above.
    EXPECT_FALSE(editor::startEditor(host, std::vector<std::string>{c.path})) << c.name;
    const auto shown = h.console.errorLines();
    // Everything shown must also be an error line, which proves that no creation prompt appeared.
    ASSERT_EQ(lines(h.console), shown) << c.name;
    ASSERT_GE(shown.size(), 2u) << c.name;
    // Compares a prefix, since the directory case leaves its error number open.
    EXPECT_EQ(shown[0].substr(0, std::string(c.shown).size()), c.shown) << c.name;
    // The next line names the file by its DOS and host paths and the cause.
    // (Joined without blanks: a line of the transcript that wrapped lost its
    // last blank.)
    auto squeezed = [](std::string text) {
      std::erase(text, ' ');
      return text;
    };
    std::string detail;
    for (std::size_t i = 1; i < shown.size(); ++i) detail += shown[i];
    detail = squeezed(detail);
    // rfind with position 0 is a starts-with test: the detail has to begin with the DOS path,
    // directly followed by the host path in brackets.
    EXPECT_EQ(detail.rfind(upperCase(c.path) + "(" + h.hostPath(c.path).string(), 0), 0u) << detail;
    EXPECT_NE(detail.find(squeezed(cause)), std::string::npos) << detail;
    EXPECT_EQ(h.console.transcript()[0].colours.front(), 0x0C) << c.name;
    EXPECT_EQ(h.console.colour(), 0x07) << c.name;
    EXPECT_EQ(h.bytes(kConfig), before) << c.name;
    EXPECT_FALSE(h.exists(kWorkingCopy)) << c.name;
  }
}

TEST(StartUp, MissingFileAcceptedIsCreatedAtOnceWithDefaults) {
  for (int key : std::vector<int>{'Y', 'y', '\r'}) {
    EditorHarness h;
    h.console.pushKey(key);
    ASSERT_TRUE(h.start({"C:\\RA\\KORVA\\NEW.CFG"}));
    const auto bytes = h.bytes("C:\\RA\\KORVA\\NEW.CFG");
    // 7228 bytes come before the maps, then 26 maps of one byte each: 7228 + 26 = 7254. One byte
    // has room for eight areas, so four fit.
    ASSERT_EQ(bytes.size(), 7254u);  // four areas: one byte per map
    // Byte 0 holds the bytes per map and byte 2 the revision, both 1 here.
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4)),
              (std::vector<std::uint8_t>{1, 0, 1, 0}));
    EXPECT_TRUE(std::all_of(bytes.end() - 26, bytes.end(), [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(h.bytes("C:\\RA\\KORVA\\NEW.$$$"), bytes);
    EXPECT_EQ(h.files->record.systemPath.text(), "C:\\RA\\KORVA\\");
    // Created even if the user then quits without saving.
    h.backend.key(tui::key::alt('X'));
    EXPECT_EQ(h.run(), editor::EditorExit::kQuit);
    EXPECT_TRUE(h.exists("C:\\RA\\KORVA\\NEW.CFG"));
    EXPECT_FALSE(h.exists("C:\\RA\\KORVA\\NEW.$$$"));
  }
}

TEST(StartUp, RevisionMismatchAsksAndKeepsOldBytesWhereNoDefaultApplies) {
  EditorHarness h;
  auto bytes = h.bytes(kConfig);
  bytes[2] = 2;           // revision 2
  // The 4 skips the header; the second number is the field's offset within the record.
  bytes[4 + 5120] = 'Y';  // importDescriptionFiles: no default
  bytes[4 + 1236] = 99;   // killDays: has a default (30)
  writeFileBytes(h.hostPath(kConfig), bytes);

  {
    // A second harness takes the refusal, so the first still has its old file for the accepted run
    // below.
    EditorHarness declined;
    writeFileBytes(declined.hostPath(kConfig), bytes);
    declined.console.pushKey('q');
    EXPECT_FALSE(declined.start());
    EXPECT_EQ(
        lines(declined.console),
        (std::vector<std::string>{"System level revision mismatch - Configuration is from a previous version",
                                  "Create new configuration? [Y/n]"}));
    EXPECT_EQ(declined.bytes(kConfig), bytes);
  }

  h.console.pushKey('\r');
  ASSERT_TRUE(h.start());
  EXPECT_EQ(h.files->header.revision, 1);
  // The 99 gives way to the default, while the 'Y' below survives because that field has none.
  EXPECT_EQ(h.files->record.killDays, 30);
  EXPECT_EQ(h.files->record.importDescriptionFiles, 'Y');
  const auto written = h.bytes(kConfig);
  EXPECT_EQ(written[2], 1);
  EXPECT_EQ(written.size(), 7254u);
}

TEST(StartUp, FilesRaMissingEverywhereIsRefusedInLightRed) {
  EditorHarness h;
  h.environment.set("RA", "C:\\NOWHERE");
  EXPECT_FALSE(h.start());
  const auto& t = h.console.transcript();
  // Searched for rather than indexed, so that lines shown before the refusal do not matter.
  auto refusal = std::find_if(t.begin(), t.end(),
                              [](const auto& l) { return l.text == "Error - Could not open FILES.RA"; });
  ASSERT_NE(refusal, t.end());
  EXPECT_EQ(refusal->colours.front(), 0x0C);
  EXPECT_TRUE(refusal->error);
  std::string detail;
  for (auto l = refusal + 1; l != t.end(); ++l) detail += l->text;
  std::erase(detail, ' ');  // a line of the transcript that wrapped lost its last blank
  EXPECT_EQ(detail.rfind("LookedinC:\\NOWHERE\\(", 0), 0u) << detail;
  EXPECT_NE(detail.find("(RAissettoC:\\NOWHERE)andinthecurrentdirectoryC:\\("), std::string::npos) << detail;
  EXPECT_EQ(h.console.colour(), 0x07);
  EXPECT_FALSE(h.exists(kWorkingCopy));
}

TEST(StartUp, FilesRaIsTakenFromTheCurrentDirectoryWhenRaDoesNotHoldIt) {
  EditorHarness h;
  // With RA unset, the current directory is the one place left to find the file.
  h.environment.unset("RA");
  ASSERT_TRUE(h.fs.changeDirectory("C:\\RA").ok());
  ASSERT_TRUE(h.start());
  EXPECT_EQ(h.files->raDirectory, "C:\\RA\\");
  EXPECT_EQ(h.files->areaCount, 4u);
}

TEST(StartUp, RaWithOrWithoutBackslashFindsFilesRa) {
  for (const char* ra : {"C:\\RA", "C:\\RA\\"}) {
    EditorHarness h;
    h.environment.set("RA", ra);
    ASSERT_TRUE(h.start());
    EXPECT_EQ(h.files->raDirectory, "C:\\RA\\");
  }
}

TEST(StartUp, WorkingCopyNameReplacesOnlyTheLastExtension) {
  struct Case {
    const char* config;
    const char* copy;
  };
  // A dot in a directory name is no extension, and neither is the leading dot of ".korva", so
  // these names get .$$$ appended. A configuration already ending in .$$$ gets a second one;
  // otherwise the copy would have the configuration's own name and overwrite it.
  for (const Case& c :
       {Case{"C:\\RA\\KORVA\\KORVA.CFG", "C:\\RA\\KORVA\\KORVA.$$$"},
        Case{"C:\\RA.DIR\\KORVA.CFG", "C:\\RA.DIR\\KORVA.$$$"},
        Case{"C:\\RA.DIR\\KORVA", "C:\\RA.DIR\\KORVA.$$$"}, Case{"korva.cfg.old", "korva.$$$"},
        Case{"korva", "korva.$$$"}, Case{"C:\\CFG\\KORVA.$$$", "C:\\CFG\\KORVA.$$$.$$$"},
        Case{"korva.$$$", "korva.$$$.$$$"},
        Case{"/home/sysop/.dosemu/korva.cfg", "/home/sysop/.dosemu/korva.$$$"},
        Case{"/home/sysop/.korva", "/home/sysop/.korva.$$$"}, Case{"D:KORVA.CFG", "D:KORVA.$$$"}}) {
    EXPECT_EQ(workingCopyNameFor(c.config), c.copy) << c.config;
  }
}

TEST(StartUp, SmallLettersAreShownInCapitalsButTheFileKeepsTheTypedName) {
  EditorHarness h;
  ASSERT_TRUE(h.start({"c:\\ra\\korva\\korva.cfg"}));
  EXPECT_EQ(h.files->configName, "C:\\RA\\KORVA\\KORVA.CFG");
  EXPECT_EQ(h.files->typedName, "c:\\ra\\korva\\korva.cfg");
  EXPECT_EQ(h.files->workingCopyName, "c:\\ra\\korva\\korva.$$$");
  const auto& quit = h.app->menuBar().menus().back();
  EXPECT_EQ(quit.submenu.front().name, "~S~ave C:\\RA\\KORVA\\KORVA.CFG");
}

TEST(StartUp, MapsGrowForTwentyAreasInTheWorkingCopyOnly) {
  auto spec = Board::smallPlan();
  // Set before the harness is built, since the harness makes its board from this plan.
  spec.areas = 20;
  EditorHarness h(spec);
  // A configuration made for eight areas, with some areas left out.
  std::vector<std::uint8_t> old = h.bytes(kConfig);
  // Cuts off the maps, leaving the 7228 bytes before them, so that one-byte maps can be appended.
  old.resize(7228);
  old[0] = 1;
  // The XOR gives each map its own value (0x0F, 0x0E, 0x0D and so on), so a map copied to the
  // wrong place would show.
  for (int k = 0; k < 26; ++k) old.push_back(static_cast<std::uint8_t>(0x0F ^ k));
  writeFileBytes(h.hostPath(kConfig), old);

  ASSERT_TRUE(h.start());
  // Twenty areas at eight to a byte need 2.5 bytes, rounded up to 3.
  EXPECT_EQ(h.files->newMapBytes, 3);
  const auto copy = h.bytes(kWorkingCopy);
  ASSERT_EQ(copy.size(), 7228u + 26 * 3);
  EXPECT_EQ(copy[0], 3);
  for (int k = 0; k < 26; ++k) {
    // Maps now lie three bytes apart: map 1 starts at 7231 with its old 0x0E, followed by two
    // bytes of 0xFF. Areas beyond the old eight thus start out included, while earlier exclusions
    // stay.
    EXPECT_EQ(copy[7228 + 3 * k], 0x0F ^ k) << k;
    EXPECT_EQ(copy[7228 + 3 * k + 1], 0xFF) << k;
    EXPECT_EQ(copy[7228 + 3 * k + 2], 0xFF) << k;
  }
  h.backend.key(tui::key::alt('X'));
  EXPECT_EQ(h.run(), editor::EditorExit::kQuit);
  // The widened maps existed in the working copy alone, so quitting leaves the configuration with
  // its one-byte maps.
  EXPECT_EQ(h.bytes(kConfig), old);
  EXPECT_FALSE(h.exists(kWorkingCopy));
}

TEST(StartUp, NewConfigurationForTwentyAreasIncludesEveryAreaEverywhere) {
  auto spec = Board::smallPlan();
  spec.areas = 20;
  EditorHarness h(spec);
  h.console.pushKey('Y');
  ASSERT_TRUE(h.start({"C:\\RA\\KORVA\\FRESH.CFG"}));
  const auto copy = h.bytes("C:\\RA\\KORVA\\FRESH.$$$");
  ASSERT_EQ(copy.size(), 7228u + 26 * 3);
  // No old maps exist to carry over, so all 78 map bytes are 0xFF.
  EXPECT_TRUE(std::all_of(copy.begin() + 7228, copy.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

}  // namespace
}  // namespace korva::test
