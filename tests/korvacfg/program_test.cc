// The korvacfg program itself, without a terminal: the console phase's
// texts and exit codes, and that a refusal writes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos_error.h"
#include "support/board.h"
#include "support/run_program.h"

namespace korva::test {
namespace {

// Runs the built editor as a child process against a Board made anew inside each test, and judges
// it from outside: exit code, captured output and the files left on the host side. Board supplies
// the environment and host root for a run, so a test spoils one input, such as the argument, RA or
// the file's length, and leaves the rest valid. The tests share nothing but this path and can run
// in any order.
const std::string kProgram = KORVA_BINARY_DIR "/korvacfg";

TEST(Program, WithoutArgumentShowsUsageOnStandardErrorAndEndsWithTwo) {
  Board board;
  auto r = runProgram(kProgram, {}, board.env(), board.hostRoot());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.stderrText.find("Error: Configuration file must be passed on command line"), std::string::npos)
      << r.stdoutText << r.stderrText;
  EXPECT_NE(r.stderrText.find("Usage: KORVACFG <config file>"), std::string::npos);
  EXPECT_NE(r.stderrText.find("Example: KORVACFG c:\\ra\\korva\\korva.cfg"), std::string::npos);
}

TEST(Program, MissingFileWithoutAnAnswerIsNotCreated) {
  Board board;
  // Even with "y" handed to the run, the expected outcome is that of a refusal: exit code 1 and no
  // file.
  auto r = runProgram(kProgram, {"C:\\RA\\KORVA\\OTHER.CFG"}, board.env(), board.hostRoot(), "y");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.stdoutText.find("File Not Found: C:\\RA\\KORVA\\OTHER.CFG"), std::string::npos) << r.stdoutText;
  EXPECT_NE(r.stdoutText.find("Create? [Y/n]"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\RA\\KORVA") / "OTHER.CFG"));
}

TEST(Program, MissingFilesRaEndsWithOneAndLeavesNoWorkingCopy) {
  Board board;
  auto env = board.env();
  // The configuration itself exists here, so the run gets past the creation question and fails on
  // the FILES.RA search.
  env["RA"] = "C:\\NOWHERE";
  auto r = runProgram(kProgram, {"C:\\RA\\KORVA\\KORVA.CFG"}, env, board.hostRoot());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.stderrText.find("Error - Could not open FILES.RA"), std::string::npos) << r.stdoutText;
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\RA\\KORVA") / "KORVA.$$$"));
}

TEST(Program, WithoutATerminalTheEditorDoesNotStartAndErasesItsCopy) {
  Board board;
  auto r = runProgram(kProgram, {"C:\\RA\\KORVA\\KORVA.CFG"}, board.env(), board.hostRoot());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\RA\\KORVA") / "KORVA.$$$"));
}

TEST(Program, AShortConfigurationEndsWithARunTimeError) {
  Board board;
  std::filesystem::resize_file(board.host("C:\\RA\\KORVA\\KORVA.CFG"), 100);
  auto r = runProgram(kProgram, {"C:\\RA\\KORVA\\KORVA.CFG"}, board.env(), board.hostRoot());
  // As korvaupg ends on one: the report line last, the error number as the
  // exit code.
  EXPECT_EQ(r.exitCode, platform::dos::kDiskRead);
  const auto report = r.stderrText.find("Runtime error 100 at ");
  ASSERT_NE(report, std::string::npos) << r.stdoutText << r.stderrText;
  // The first newline after the report has to be the last character of the output; a missing
  // newline gives npos and fails too.
  EXPECT_EQ(r.stderrText.find('\n', report), r.stderrText.size() - 1) << "nothing after the report line";
  // Only lengths are compared, so the X's match whatever address is printed.
  EXPECT_EQ(r.stderrText.substr(report).size(), std::string("Runtime error 100 at XXXX:XXXX.\n").size());
}

}  // namespace
}  // namespace korva::test
