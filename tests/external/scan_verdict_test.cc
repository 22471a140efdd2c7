// The scanner's verdict: what its exit codes mean (the runner only reports
// them) and which program is the scanner.  The alarm itself, with its
// message to the sysop, is raised on generated boards (virus_scan_test,
// control_files_test).
#include "korva/external/scan_verdict.h"

#include <gtest/gtest.h>

#include "external/external_fixture.h"

namespace korva::external {
namespace {

using testing::ExternalFixture;

// Checks how the end of a child process becomes a scan verdict, together with the lines logged for
// it and the exit code of the run. A shell script plays the scanner, so each case picks its own
// exit status or signal. The outcome of runExternal is handed to judgeScan with the same context,
// tag and file name, and the log is read after both calls, filtered by that tag.
ExternalCommand scannerCommand(std::string script) {
  ExternalCommand command{"sh", {"-c", std::move(script)}, {}, {}, 0, {}};
  command.errorlevels = Errorlevels::kVerdict;
  return command;
}

// A plain substring match in log order, so one tag finds the lines with a leading "!" as well as
// those without.
std::vector<std::string> linesWith(const ExternalFixture& f, std::string_view text) {
  std::vector<std::string> lines;
  for (const auto& l : f.log())
    if (l.find(text) != std::string::npos) lines.push_back(l);
  return lines;
}

TEST(ScanVerdict, ScannerRunsAreKnownByTheirBaseNameInAnyCase) {
  ExternalFixture f;
  f.ctx().configuration.virusScanner.assign("C:\\TOOLS\\CLAMSCAN");
  EXPECT_TRUE(isScannerProgram(f.ctx(), "clamscan"));
  EXPECT_TRUE(isScannerProgram(f.ctx(), "/usr/bin/clamscan --stdout"));
  // The whole base name has to match: a longer name that merely begins with it is another program.
  EXPECT_FALSE(isScannerProgram(f.ctx(), "clamscan2"));
  EXPECT_FALSE(isScannerProgram(f.ctx(), ""));
  // With no scanner configured nothing counts as one, not even the name that matched above.
  f.ctx().configuration.virusScanner.assign("");
  EXPECT_FALSE(isScannerProgram(f.ctx(), "clamscan"));
}

TEST(ScanVerdict, ExitCodesOfTheScanner) {
  struct Case {
    std::string script;
    ScanVerdict verdict;
    std::vector<std::string> lines;
    int exitCode;
  };
  // The alarm (1 to 254 but 126 and 127) posts to the message base of a
  // board: see the tests named above.
  const std::vector<Case> cases{
      {"exit 0", ScanVerdict::kClean, {"(SCANA) C:\\A.ZIP does not contain a virus"}, 0},
      {"exit 126",
       ScanVerdict::kNotScanned,
       {"! (SCANA) SH returned errorlevel 126 on C:\\A.ZIP", "! (SCANA) C:\\A.ZIP could not be scanned"},
       0},
      {"exit 127",
       ScanVerdict::kNotScanned,
       {"! (SCANA) SH returned errorlevel 127 on C:\\A.ZIP", "! (SCANA) C:\\A.ZIP could not be scanned"},
       0},
      {"exit 255",
       ScanVerdict::kNotScanned,
       {"! (SCANA) SH returned errorlevel 255 on C:\\A.ZIP", "! (SCANA) C:\\A.ZIP could not be scanned"},
       0},
      {"kill -15 $$",
       ScanVerdict::kNotScanned,
       {"! (SCANA) SH ended by signal 15 on C:\\A.ZIP", "! (SCANA) C:\\A.ZIP could not be scanned"},
       0},
  };
  // A fresh fixture for each case keeps the log and exit code of one script out of the next. In
  // the last script $$ is the shell's own process id, so the shell dies by signal 15 and leaves no
  // errorlevel to judge.
  for (const Case& c : cases) {
    ExternalFixture f;
    f.ctx().configuration.virusScanner.assign("SH");
    const ExternalOutcome outcome = runExternal(f.ctx(), "(SCANA)", "C:\\A.ZIP", scannerCommand(c.script));
    EXPECT_EQ(judgeScan(f.ctx(), "(SCANA)", "C:\\A.ZIP", outcome), c.verdict) << c.script;
    std::vector<std::string> lines = linesWith(f, "(SCANA)");
    EXPECT_EQ(lines, c.lines) << c.script;
    EXPECT_EQ(f.ctx().exitCode, c.exitCode) << c.script;
  }
}

TEST(ScanVerdict, AScannerThatCannotStartIsNoVerdict) {
  ExternalFixture f;
  f.ctx().configuration.virusScanner.assign("NOSCANNER");
  ExternalCommand command{"NOSCANNER", {}, {}, {}, 0, {}};
  command.errorlevels = Errorlevels::kVerdict;
  // The program does not exist, so there is no errorlevel at all. The failed start must still end
  // as not scanned, never as clean.
  const ExternalOutcome outcome = runExternal(f.ctx(), "(SCANB)", "C:\\B.ZIP", command);
  EXPECT_EQ(judgeScan(f.ctx(), "(SCANB)", "C:\\B.ZIP", outcome), ScanVerdict::kNotScanned);
  EXPECT_EQ(linesWith(f, "(SCANB)"),
            (std::vector<std::string>{"! (SCANB) NOSCANNER could not be started on C:\\B.ZIP - Error code 2",
                                      "! (SCANB) C:\\B.ZIP could not be scanned"}));
  EXPECT_EQ(f.ctx().exitCode, 0);
}

}  // namespace
}  // namespace korva::external
