// cmake --install into a temporary prefix: the programs run from there and
// man -l shows the gzipped man pages of korva, korvacfg, korvaupg and korvachk.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace korva::program {
namespace {

namespace fs = std::filesystem;

TEST(Install, PutsTheProgramsManPagesAndDocumentationUnderThePrefix) {
  test::TempDir prefix;
  // `cmake --install` copies what is already built and builds nothing, so the programs must be
  // complete in KORVA_BINARY_DIR before this test runs.
  const auto install = test::runProgram(KORVA_CMAKE_COMMAND,
                                        {"--install", KORVA_BINARY_DIR, "--prefix", prefix.path().string()});
  // Everything below looks into the prefix, so a failed install stops the test here and shows
  // cmake's own output.
  ASSERT_EQ(install.exitCode, 0) << install.stdoutText << install.stderrText;

  for (const char* program : {"korva", "korvacfg", "korvaupg", "korvagen", "korvachk"}) {
    const fs::path binary = prefix.path() / "bin" / program;
    ASSERT_TRUE(fs::exists(binary)) << binary;
    // The mask leaves the owner's execute bit or nothing; a file copied without it would exist and
    // still not start.
    EXPECT_NE(fs::status(binary).permissions() & fs::perms::owner_exec, fs::perms::none) << binary;
  }
  const auto version = test::runProgram((prefix.path() / "bin" / "korva").string(), {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.stdoutText.find("2.10"), std::string::npos) << version.stdoutText;

  struct Page {
    const char* file;
    const char* name;
    const char* mentions;
  };
  for (const Page& page :
       {Page{"korva.1.gz", "KORVA(1)", "KORVA_DRIVE_C"}, Page{"korvacfg.1.gz", "KORVACFG(1)", "Alt-Z"},
        Page{"korvaupg.1.gz", "KORVAUPG(1)", ".NEW"}, Page{"korvachk.1.gz", "KORVACHK(1)", "--repair"}}) {
    const fs::path path = prefix.path() / "share" / "man" / "man1" / page.file;
    ASSERT_TRUE(fs::exists(path)) << path;
    // `-l` formats the file at this path instead of searching the installed manual. With `cat` as
    // pager nothing waits for a key, and the fixed width keeps the line breaks independent of the
    // terminal.
    const auto shown =
        test::runProgram("/usr/bin/man", {"-l", path.string()}, {{"MANPAGER", "cat"}, {"MANWIDTH", "80"}});
    EXPECT_EQ(shown.exitCode, 0) << shown.stderrText;
    EXPECT_NE(shown.stdoutText.find(page.name), std::string::npos) << shown.stdoutText;
    EXPECT_NE(shown.stdoutText.find(page.mentions), std::string::npos) << page.file;
    // man can end with 0 although the formatter complained, so standard error is searched for
    // warnings separately.
    EXPECT_EQ(shown.stderrText.find("warning"), std::string::npos) << shown.stderrText;
  }
  EXPECT_TRUE(fs::exists(prefix.path() / "share" / "doc" / "korva" / "README.md"));
  EXPECT_TRUE(fs::exists(prefix.path() / "share" / "doc" / "korva" / "cron.md"));
}

}  // namespace
}  // namespace korva::program
