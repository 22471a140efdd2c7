// The korva program itself, run as a child process on generated boards.
#include <gtest/gtest.h>

#include "support/board_run.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace korva::test {
namespace {

// Checks the built korva binary from outside, by its exit code, its two output streams and the
// files it leaves behind. Tests that need a board start the program through Board::korva and then
// read the log or data files from the board's host directory. The help and usage tests call
// runProgram on kKorva directly in an empty temporary directory, which must still be empty
// afterwards.
const std::string kKorva = KORVA_BINARY_DIR "/korva";

TEST(KorvaProgram, KeywordRunOnABoardLogsAndCleansUp) {
  Board board;
  const ProgramResult r = board.korva({"switch", "NOTHING"});
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText;
  const std::string log = readFileText(board.host(board.generated().korvaLog));
  // The keyword was passed as "switch" but is logged as SWITCH, so keywords are accepted in any
  // case and logged in capitals. The missing control file is only logged: the exit code above is
  // still 0.
  EXPECT_NE(log.find("KORVA ! (SWITCH) Error opening C:\\RA\\KORVA\\MENSCR.CTL - Error code 2\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("**** Configuration being used: C:\\RA\\KORVA\\KORVA.CFG SWITCH NOTHING  ****"),
            std::string::npos)
      << log;
  EXPECT_NE(r.stdoutText.find("Reading CONFIG.RA... Done"), std::string::npos) << r.stdoutText;
  EXPECT_EQ(readFileText(board.hostRoot() / "KORVA.DAT").size(), 1284u);
  // rfind with position 0 matches only at the start of the name, so a result of 0 would mean a
  // leftover work file. The iterator looks at the board's root only, not below it.
  for (const auto& e : std::filesystem::directory_iterator(board.hostRoot()))
    EXPECT_NE(e.path().filename().string().rfind("logtemp.", 0), 0u) << e.path();
}

TEST(KorvaProgram, ConfiguredModeWithTheBoardsFlags) {
  auto spec = Board::smallPlan();
  // SCANB is deliberately named before BACKUP. The log must show them the other way round, which
  // proves that the order comes from the program and not from this list.
  spec.enabledTasks = {"SCANB", "BACKUP"};
  Board board(spec);
  const ProgramResult r = board.korva();
  EXPECT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText;
  const std::string log = readFileText(board.host(board.generated().korvaLog));
  const auto backup = log.find("(BACKUP)");
  const auto scanb = log.find("(SCANB)");
  // Both finds must succeed before the comparison: npos is the largest value, so a missing SCANB
  // would otherwise pass as "later than BACKUP".
  ASSERT_NE(backup, std::string::npos) << log;
  ASSERT_NE(scanb, std::string::npos) << log;
  EXPECT_LT(backup, scanb);
}

TEST(KorvaProgram, HelpPagesDoNotWaitWithoutAKeyboard) {
  TempDir empty("korva-help");
  // The time limit turns a wait for a key into a timeout, which the next line reports, instead of
  // a test that hangs.
  const ProgramResult r = runProgram(kKorva, {"?"}, {}, empty.path(), "", std::chrono::seconds(20));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.stdoutText.find("Press any key for more..."), std::string::npos);
  EXPECT_NE(r.stdoutText.find("NEWUSER       : Post message to new wsers"), std::string::npos);
  EXPECT_NE(r.stdoutText.find("KILLHEAD      : Remove headers from file listings - parameter only"),
            std::string::npos);
  EXPECT_EQ(r.stdoutText.find("\x1b["), std::string::npos);  // no escape sequences into a pipe
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

TEST(KorvaProgram, UsageErrorsAndLinuxOptions) {
  TempDir empty("korva-usage");
  const ProgramResult none = runProgram(kKorva, {}, {}, empty.path());
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_NE(none.stderrText.find("Error: Valid configuration file not passed on command line"),
            std::string::npos);
  // The message must go to stderr alone, so that redirected output stays free of it.
  EXPECT_EQ(none.stdoutText.find("Error: Valid configuration file"), std::string::npos);

  const ProgramResult help = runProgram(kKorva, {"--help"}, {}, empty.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.stdoutText.rfind("Usage: korva CONFIG [KEYWORD...]", 0), 0u) << help.stdoutText;

  const ProgramResult version = runProgram(kKorva, {"--version"}, {}, empty.path());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.stdoutText.find("korva 2.10"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

TEST(KorvaProgram, BadComspecIsRefused) {
  Board board;
  const ProgramResult r = board.korva({"NOTHING"}, {{"COMSPEC", "/no/such/shell"}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.stderrText.find("Error: COMSPEC environment variable names no file: COMSPEC=/no/such/shell"),
            std::string::npos);
  // The refusal comes before the log is opened, so even the log file must not exist.
  EXPECT_FALSE(std::filesystem::exists(board.host(board.generated().korvaLog)));
}

}  // namespace
}  // namespace korva::test
