// The external program runner with real children: exit codes and their log
// lines, programs that cannot start, signals and the time limit, standard
// input, working directory, korva.sem, the box and the screen afterwards,
// and the control-file path through the command processor.
#include "korva/outside/runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "external/external_fixture.h"
#include "korva/run/screen.h"

namespace korva::external {
namespace {

using testing::ExternalFixture;
using testing::readFile;

ExternalCommand shellCommand(std::string script) {
  return ExternalCommand{"sh", {"-c", std::move(script)}, {}, {}, 0, {}};
}

TEST(Runner, ExitCodesAndTheirLines) {
  struct Case {
    std::string tag;
    std::string script;
    Errorlevels errorlevels;
    std::uint16_t errorLevel;
    std::string line;  // expected, or empty for none
  };
  const std::vector<Case> cases{
      {"(REARC)", "exit 0", Errorlevels::kFailure, 0, ""},
      {"(REARC)", "exit 3", Errorlevels::kFailure, 3,
       "! (REARC) SH returned errorlevel 3 on C:\\FILES\\A.ZIP"},
      {"(ARCLOG)", "exit 255", Errorlevels::kFailure, 255,
       "! (ARCLOG) SH returned errorlevel 255 on C:\\FILES\\A.ZIP"},
      // What the caller means decides, never its keyword.
      {"(ADDMSNG)", "exit 9", Errorlevels::kFailure, 9,
       "! (ADDMSNG) SH returned errorlevel 9 on C:\\FILES\\A.ZIP"},
      {"(ADDMSNG)", "exit 9", Errorlevels::kExpected, 9, ""},
      {"(COMMENT)", "exit 1", Errorlevels::kExpected, 1, ""},
      {"(REARC)", "exit 1", Errorlevels::kExpected, 1, ""},
      {"(SCANA)", "exit 1", Errorlevels::kVerdict, 1, ""},
  };
  for (const Case& c : cases) {
    ExternalFixture f;
    ExternalCommand command = shellCommand(c.script);
    command.errorlevels = c.errorlevels;
    ExternalOutcome outcome = runExternal(f.ctx(), c.tag, "C:\\FILES\\A.ZIP", command);
    EXPECT_EQ(outcome.errorLevel, c.errorLevel) << c.script;
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.name, "SH");
    std::vector<std::string> lines;
    for (const auto& l : f.log())
      if (l.find(c.tag) != std::string::npos) lines.push_back(l);
    if (c.line.empty())
      EXPECT_TRUE(lines.empty()) << c.tag << " " << c.script << ": " << (lines.empty() ? "" : lines[0]);
    else
      EXPECT_EQ(lines, std::vector<std::string>{c.line});
  }
}

TEST(Runner, AProgramThatCannotStartIsLoggedWithItsCode) {
  ExternalFixture f;
  testing::writeFile(f.root() / "RA" / "NOTEXEC", "#!/bin/sh\n");
  struct Case {
    std::string program;
    std::string line;
  };
  for (const Case& c :
       {Case{"PKZIP.EXE", "! (ADDMSNG) PKZIP.EXE could not be started on C:\\X.ZIP - Error code 2"},
        Case{"C:\\RA\\NOTEXEC",
             "! (ADDMSNG) C:\\RA\\NOTEXEC could not be started on C:\\X.ZIP - Error code 5"}}) {
    ExternalOutcome outcome =
        runExternal(f.ctx(), "(ADDMSNG)", "C:\\X.ZIP", ExternalCommand{c.program, {"-x"}, {}, {}, 0, {}});
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.errorLevel, 127);
    EXPECT_TRUE(f.logHas(c.line)) << c.line;
  }
  // A missing working directory is a start that failed as well.
  ExternalCommand inNowhere = shellCommand("exit 0");
  inNowhere.workingDirectory = "C:\\NOWHERE";
  EXPECT_FALSE(runExternal(f.ctx(), "(REARC)", "C:\\X.ZIP", inNowhere).started);
  EXPECT_TRUE(f.logHas("! (REARC) SH could not be started on C:\\X.ZIP - Error code 2"));
}

TEST(Runner, ASignalIsNeverSuccess) {
  ExternalFixture f;
  ExternalOutcome outcome = runExternal(f.ctx(), "(COMMENT)", "C:\\A.ZIP", shellCommand("kill -9 $$"));
  EXPECT_TRUE(outcome.endedAbnormally);
  EXPECT_FALSE(outcome.succeeded());
  EXPECT_EQ(outcome.errorLevel, 256 + SIGKILL);
  // Logged even for a caller that judges errorlevels itself.
  EXPECT_TRUE(f.logHas("! (COMMENT) SH ended by signal 9 on C:\\A.ZIP"));
}

bool processGone(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  if (!stat) return true;
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TEST(Runner, TheTimeLimitStopsTheWholeProcessGroup) {
  ExternalFixture f;
  f.env().set("KORVA_CHILD_TIMEOUT", "1");
  const auto pidFile = f.root() / "RA" / "child.pid";
  const auto start = std::chrono::steady_clock::now();
  ExternalOutcome outcome = runExternal(
      f.ctx(), "(SCANA)", "C:\\A.ZIP", shellCommand("sleep 30 & echo $! > '" + pidFile.string() + "'; wait"));
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 5.0);
  EXPECT_TRUE(outcome.endedAbnormally);
  EXPECT_EQ(outcome.errorLevel, 256 + SIGTERM);
  EXPECT_TRUE(f.logHas("! (SCANA) SH stopped after 1 seconds on C:\\A.ZIP"));
  std::string pid = readFile(pidFile);
  while (!pid.empty() && (pid.back() == '\n')) pid.pop_back();
  ASSERT_FALSE(pid.empty());
  // The grandchild got the signal too.
  for (int i = 0; i < 50 && !processGone(pid); ++i) ::usleep(20000);
  EXPECT_TRUE(processGone(pid));
}

TEST(Runner, TimeLimitSettings) {
  ExternalFixture f;
  EXPECT_EQ(childTimeout(f.ctx(), kDefaultChildTimeout), 600);
  EXPECT_EQ(childTimeout(f.ctx(), 0), 0);
  for (auto [value, expected] :
       std::vector<std::pair<std::string, int>>{{"5", 5}, {" 0 ", 0}, {"x", 600}, {"-3", 600}}) {
    f.env().set("KORVA_CHILD_TIMEOUT", value);
    EXPECT_EQ(childTimeout(f.ctx(), 600), expected) << value;
  }
}

TEST(Runner, StandardInputWorkingDirectoryAndSemaphore) {
  ExternalFixture f;
  const std::string sem = (f.root() / "RA" / "korva.sem").string();
  ExternalCommand command =
      shellCommand("cat > seen.txt; pwd > where.txt; test -f '" + sem + "' || exit 7; echo $$ > pgid.txt");
  command.workingDirectory = "C:\\FILES";
  ExternalOutcome outcome = runExternal(f.ctx(), "(REARC)", "C:\\A.ZIP", command);
  EXPECT_TRUE(outcome.succeeded()) << outcome.errorLevel;
  EXPECT_EQ(readFile(f.root() / "FILES" / "seen.txt"), "");  // /dev/null, never the terminal
  EXPECT_EQ(readFile(f.root() / "FILES" / "where.txt"),
            std::filesystem::canonical(f.root() / "FILES").string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(sem));

  // An input file of its own.
  testing::writeFile(f.root() / "RA" / "COMMENT.TXT", "board comment\r\n");
  ExternalCommand withInput = shellCommand("cat > got.txt");
  withInput.workingDirectory = "C:\\FILES";
  withInput.standardInput = "C:\\RA\\COMMENT.TXT";
  EXPECT_TRUE(runExternal(f.ctx(), "(COMMENT)", "C:\\A.ZIP", withInput).succeeded());
  EXPECT_EQ(readFile(f.root() / "FILES" / "got.txt"), "board comment\r\n");
}

TEST(Runner, OnATerminalTheBoxIsDrawnAndTheScreenPutBack) {
  ExternalFixture f;
  f.console().setTerminal(true);
  run::showStep(f.ctx(), "Scanning");
  run::showCounter(f.ctx(), 20, 2, "3");
  const auto before = std::vector<platform::Cell>(f.console().cells().begin(), f.console().cells().end());
  const int column = f.console().cursorColumn(), row = f.console().cursorRow();
  EXPECT_TRUE(runExternal(f.ctx(), "(REARC)", "C:\\A.ZIP", shellCommand("exit 0")).succeeded());
  const auto after = std::vector<platform::Cell>(f.console().cells().begin(), f.console().cells().end());
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i)
    ASSERT_TRUE(before[i].ch == after[i].ch && before[i].attr == after[i].attr) << "cell " << i;
  EXPECT_EQ(f.console().cursorColumn(), column);
  EXPECT_EQ(f.console().cursorRow(), row);
  // The box's lines, white on blue, the name centred.
  const auto lines = f.console().lines();
  auto box = std::find(lines.begin(), lines.end(), "\xC9" + std::string(78, '\xCD') + "\xBB");
  ASSERT_NE(box, lines.end());
  ASSERT_LT(box + 2, lines.end());
  EXPECT_EQ(*(box + 1), "\xBA" + std::string(31, ' ') + "Executing SH" + std::string(35, ' ') + "\xBA");
  EXPECT_EQ(*(box + 2), "\xC8" + std::string(78, '\xCD') + "\xBC");
  EXPECT_EQ(f.console().transcript()[static_cast<std::size_t>(box - lines.begin())].colours.front(), 0x1F);
}

// On a plain console (cron mail) the step line is printed once however
// many programs the step runs; a program's output is left out when it
// succeeded and shown, after a line naming it, when it failed.
TEST(Runner, WithoutATerminalTheStepLineIsPrintedOnceAndOnlyFailuresShowTheirOutput) {
  ExternalFixture f;
  run::showStep(f.ctx(), "Scanning");
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(
        runExternal(f.ctx(), "(REARC)", "C:\\A.ZIP", shellCommand("echo all is well; exit 0")).succeeded());
  run::showStep(f.ctx(), "Next step");
  EXPECT_FALSE(runExternal(f.ctx(), "(REARC)", "C:\\B.ZIP", shellCommand("echo caution: broken >&2; exit 9"))
                   .succeeded());
  // An errorlevel that ADDMSNG expects (no description file in the
  // archive) shows nothing.
  ExternalCommand expected = shellCommand("echo caution: not matched; exit 11");
  expected.errorlevels = Errorlevels::kExpected;
  EXPECT_FALSE(runExternal(f.ctx(), "(ADDMSNG)", "C:\\C.ZIP", expected).succeeded());
  // A scanner's errorlevel is the caller's to judge, but what the scanner
  // said about it is shown.
  ExternalCommand verdict = shellCommand("echo caution: found one; exit 1");
  verdict.errorlevels = Errorlevels::kVerdict;
  EXPECT_FALSE(runExternal(f.ctx(), "(SCANA)", "C:\\D.ZIP", verdict).succeeded());
  run::showLine(f.ctx(), "");
  const auto lines = f.console().lines();
  for (const auto& line : lines) EXPECT_EQ(line.find("not matched"), std::string::npos) << line;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "\xFE Scanning"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "\xFE Next step"), 1);
  for (const auto& line : lines) EXPECT_EQ(line.find("all is well"), std::string::npos) << line;
  auto shown = std::find(lines.begin(), lines.end(), "caution: broken");
  ASSERT_NE(shown, lines.end());
  EXPECT_EQ(*(shown - 1), "Executing SH");
  EXPECT_TRUE(f.logHas("! (REARC) SH returned errorlevel 9 on C:\\B.ZIP"));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "caution: found one"), lines.end());
  EXPECT_FALSE(f.logHas("(SCANA)"));
  EXPECT_FALSE(std::filesystem::exists(f.root() / "RA" / "korvaout.tmp"));
}

TEST(Runner, ControlFileLinesGoThroughTheCommandProcessor) {
  ExternalFixture f;
  f.ctx().comspecPath = "/bin/sh";
  (void)f.ctx().files().changeDirectory("C:\\FILES");
  ExternalOutcome outcome = runCommandLine(f.ctx(), "(DAILY)", "echo one > out.txt; exit 4");
  EXPECT_EQ(outcome.errorLevel, 4);
  EXPECT_EQ(readFile(f.root() / "FILES" / "out.txt"), "one\n");
  EXPECT_TRUE(f.logHas("! (DAILY) ECHO returned errorlevel 4 on \"echo one > out.txt; exit 4\""));
  // No time limit unless one is set.
  EXPECT_EQ(childTimeout(f.ctx(), 0), 0);
}

}  // namespace
}  // namespace korva::external
