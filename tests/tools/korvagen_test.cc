/*
 * Runs the built korvagen as a separate process and checks its exit code, its output and the files
 * it leaves in a temporary directory. Exit code 0 goes with success, help and version, and 2 with
 * a refused command, whose reason is on standard error. One test compares a written board byte for
 * byte with one made directly by the library, which ties the command line's defaults to the test
 * plan.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/board.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace korva::fixture {
namespace {

namespace fs = std::filesystem;
// The two literals are joined at compile time, so the build has to define the macro as a quoted
// string.
const std::string kKorvagen = KORVA_BINARY_DIR "/korvagen";

TEST(KorvagenTest, HelpAndUsageErrors) {
  const auto help = test::runProgram(kKorvagen, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.stdoutText.find("Usage: korvagen DIR"), std::string::npos);
  EXPECT_NE(help.stdoutText.find("--no-files"), std::string::npos);
  const auto version = test::runProgram(kKorvagen, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // Only the start is compared, so more text may follow the version number.
  EXPECT_TRUE(version.stdoutText.starts_with("korvagen 2.10")) << version.stdoutText;
  test::TempDir dir;
  // The test itself never creates this path, so if it exists after a run, korvagen wrote something
  // before refusing.
  const std::string x = (dir / "x").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The whole value has to be a number, so "12x" is refused and not read as 12. The first row has
  // no arguments at all, and the row with two paths shows that a second directory does not replace
  // the first.
  const std::vector<Case> cases = {
      {{}, "no directory given"},
      {{x, "--areas"}, "bad or missing value for --areas"},
      {{x, "--areas", "12x"}, "bad or missing value for --areas"},
      {{x, "--marked", "101"}, "bad or missing value for --marked"},
      {{x, "--today", "1996-13-01"}, "bad or missing value for --today"},
      {{x, "--frobnicate"}, "unknown option --frobnicate"},
      {{x, (dir / "y").string()}, "more than one directory given"},
      // Checked before anything is written: no partial board is left.
      {{x, "--enable", "PACK,KILLHEAD"}, "no task flag for keyword KILLHEAD"},
      {{x, "--enable", "ALLFILE6"}, "no task flag for keyword ALLFILE6"},
  };
  for (const Case& c : cases) {
    const auto r = test::runProgram(kKorvagen, c.args);
    EXPECT_EQ(r.exitCode, 2) << c.message;
    // Searches for the message instead of comparing the whole output, so other text around it is
    // allowed.
    EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << r.stderrText;
    EXPECT_FALSE(fs::exists(dir / "x")) << c.message;
  }
}

// Runs korvagen twice on the same directory: the first run must leave the existing file alone, the
// second may overwrite it.
TEST(KorvagenTest, DirectoryThatHoldsFilesIsOnlyWrittenWithReplace) {
  test::TempDir dir;
  fs::create_directories(dir / "RA");
  {
    // The stream is closed at the end of this block, so the text is on disk before korvagen starts
    // and before its size is read.
    std::ofstream real(dir / "RA" / "CONFIG.RA", std::ios::binary);
    real << "the sysop's own CONFIG.RA";
  }
  const auto refused = test::runProgram(kKorvagen, {dir.path().string(), "--quiet"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.stderrText.find("already holds files"), std::string::npos) << refused.stderrText;
  EXPECT_EQ(fs::file_size(dir / "RA" / "CONFIG.RA"), std::string("the sysop's own CONFIG.RA").size());
  // The old file keeping its size is not enough; no new file may appear beside it either.
  EXPECT_FALSE(fs::exists(dir / "RA" / "FILES.RA"));

  const auto replaced = test::runProgram(kKorvagen, {dir.path().string(), "--quiet", "--replace"});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.stderrText;
  // The 25 bytes of text have given way to a complete generated file.
  EXPECT_EQ(fs::file_size(dir / "RA" / "CONFIG.RA"), 6331u);
}

// The options given here and the plan built below must describe the same board. The plan sets no
// date, so the match relies on the date of smallPlan agreeing with --today, and any other default
// that shapes these files has to agree too.
TEST(KorvagenTest, WritesTheSameBoardAsTheLibrary) {
  test::TempDir dir;
  const auto r = test::runProgram(kKorvagen, {dir.path().string(), "--areas", "3", "--files", "7", "--users",
                                              "15", "--log-lines", "50", "--mailer-log-lines", "20", "--seed",
                                              "9", "--today", "1996-06-15", "--enable", "pack,abc"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  // The path is expected in single quotes, so the printed line can be pasted into a shell.
  EXPECT_NE(r.stdoutText.find("export KORVA_DRIVE_C='" + dir.path().string() + "'"), std::string::npos)
      << r.stdoutText;
  EXPECT_NE(r.stdoutText.find("korva 'C:\\RA\\KORVA\\KORVA.CFG'"), std::string::npos);

  BoardPlan spec = test::Board::smallPlan();
  spec.areas = 3;
  spec.filesPerArea = 7;
  spec.users = 15;
  spec.logLines = 50;
  spec.mailerLogLines = 20;
  spec.seed = 9;
  // Upper case here, lower case on the command line: the parser's conversion makes the two equal.
  spec.enabledTasks = {"PACK", "ABC"};
  spec.linuxPrograms = true;  // korvagen's own default
  const test::Board b(spec);
  for (const char* rel : {"RA/CONFIG.RA", "RA/FILES.RA", "RA/RA.LOG", "RA/MSGBASE/USERS.BBS",
                          "RA/FDB/HDR/FDB2.HDR", "RA/FDB/TXT/FDB3.TXT", "RA/KORVA/KORVA.CFG", "FD/FD.LOG"})
    EXPECT_EQ(test::readFileBytes(dir.path() / rel), test::readFileBytes(b.hostRoot() / rel)) << rel;
}

// The area's records are still written although the files they list are not created.
TEST(KorvagenTest, NoFilesLeavesAreaDirectoriesEmpty) {
  test::TempDir dir;
  const auto r = test::runProgram(kKorvagen, {dir.path().string(), "--areas", "2", "--files", "40",
                                              "--no-files", "--quiet", "--today", "1996-06-15"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  // With --quiet a successful run prints nothing to standard output.
  EXPECT_EQ(r.stdoutText, "");
  EXPECT_TRUE(fs::is_empty(dir.path() / "FILES/AREA1"));
  // The 40 files asked for are listed among 42 records of 194 bytes, 8148 bytes in all, so
  // --no-files does not shorten the listing.
  EXPECT_EQ(fs::file_size(dir.path() / "RA/FDB/HDR/FDB1.HDR"), 42u * 194);
}

}  // namespace
}  // namespace korva::fixture
