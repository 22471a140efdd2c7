// What a sysop sees when something is wrong, from the built programs run as
// real processes on a generated board (Debian's archivers and scanner
// configured): for each bad input, the exit code, the message and the
// stream it comes on (errors and usage errors on standard error, help,
// progress and reports on standard output), and that nothing was run or
// created that should not be.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/file_bytes.h"
#include "support/run_program.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

// The stream a message is expected on; the test also requires that the other stream does not hold
// it.
enum class Stream { kOut, kErr };

// One row of the table below. Rows are filled by position, so a field added or moved here shifts
// the values in the rows; new fields belong at the end, with a default.
struct Case {
  std::string name;
  std::string program;             // korva, korvacfg, korvachk, korvaupg
  std::vector<std::string> words;  // "CFG" stands for the board's configuration
  // Laid over the board's own environment: an entry with the same name replaces the board's value,
  // as RA does in the CONFIG.RA case.
  std::map<std::string, std::string> env = {};
  // Changes the board's files before the program starts. The Board is const here, but its files on
  // the host are not.
  std::function<void(const Board&)> prepare = nullptr;
  int exitCode = 0;
  Stream stream = Stream::kErr;
  std::string message;  // held by one line of the stream; "ROOT" is the board's host directory
  // Further checks on the board and the result, after the run.
  std::function<void(const Board&, const ProgramResult&)> check = nullptr;
};

// The small plan with Linux programs configured, because the programs under test run as real
// processes.
fixture::BoardPlan linuxBoard() {
  fixture::BoardPlan plan = Board::smallPlan();
  plan.linuxPrograms = true;
  return plan;
}

// The search resumes after the inserted text, so a replacement that itself holds the searched word
// is not replaced again. With "/tmp/ROOT1" for "ROOT", "ROOT/GONE" becomes "/tmp/ROOT1/GONE" and
// the next search starts at position 10. The searched word must not be empty, or the loop would
// find it at the new position for ever.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// A missing log reads as empty text, so checking that something is absent from it also passes when
// no log was made. Pair such a check with one for a line that must be there.
std::string logOf(const Board& b) {
  const fs::path log = b.host(b.generated().korvaLog);
  return fs::exists(log) ? readFileText(log) : std::string();
}

// Looks in the two places where a word mistaken for a file name could end up: the host root, which
// is the program's working directory, and the KORVA directory.
void noFileNamed(const Board& b, const std::string& name) {
  EXPECT_FALSE(fs::exists(b.hostRoot() / name)) << name;
  EXPECT_FALSE(fs::exists(b.host("C:\\RA\\KORVA") / name)) << name;
}

// systemPath, a counted string of 85 at file offset 4002 of the
// configuration.
void setSystemPath(const Board& b, const std::string& path) {
  const fs::path cfg = b.host(b.generated().korvaConfig);
  std::string bytes = readFileText(cfg);
  bytes[4002] = static_cast<char>(path.size());
  bytes.replace(4003, path.size(), path);
  writeFileText(cfg, bytes);
}

// Puts a directory where the program expects a file, so that opening or creating the file fails.
// Whatever had the name is removed first, as create_directory does not replace a file.
void makeDirectory(const Board& b, const char* name) {
  fs::remove_all(b.hostRoot() / name);
  fs::create_directory(b.hostRoot() / name);
}

// The rows are independent: each gets a board of its own, so they can be reordered or added to
// freely. Exit codes follow one scheme: 2 for a wrong command line, 1 for a refusal to start, 3
// for a run-time error, 0 for a run that was done.
TEST(FailureMessages, EachBadInputGivesItsMessageOnItsStreamAndItsExitCode) {
  // Makes the COMSPEC message 142 characters long, well past an 80-column line, so a break put in
  // anywhere would keep it from being found.
  const std::string tooLong(70, 'x');
  const std::vector<Case> cases{
      // --- korva: the command line ---------------------------------------
      {"no words",
       "korva",
       {},
       {},
       nullptr,
       2,
       Stream::kErr,
       "Error: Valid configuration file not passed on command line"},
      {"unknown option after a keyword runs nothing",
       "korva",
       {"CFG", "TOPUL", "--bogus"},
       {},
       nullptr,
       2,
       Stream::kErr,
       "korva: unknown option --bogus",
       [](const Board& b, const ProgramResult&) {
         // TOPUL stands before the bad option, so a program that worked through its words one at a
         // time would already have made the log and the bulletin.
         EXPECT_FALSE(fs::exists(b.host(b.generated().korvaLog)));
         EXPECT_FALSE(fs::exists(b.host(b.generated().bulletinDirectory + "TOPUL.asc")));
       }},
      {"--dry-run after a keyword is a dry run",
       "korva",
       {"CFG", "TOPUL", "--dry-run"},
       {},
       nullptr,
       0,
       Stream::kOut,
       "Dry run: nothing on disk was changed.",
       [](const Board& b, const ProgramResult& r) {
         EXPECT_FALSE(fs::exists(b.host(b.generated().korvaLog)));
         EXPECT_FALSE(fs::exists(b.host(b.generated().bulletinDirectory + "TOPUL.asc")));
         // The dry run must still name the file it would have created, although the check above
         // finds no such file on the board.
         EXPECT_NE(r.stdoutText.find("  created   " + b.generated().bulletinDirectory + "TOPUL.asc"),
                   std::string::npos)
             << r.stdoutText;
       }},
      {"--help anywhere",
       "korva",
       {"CFG", "--help"},
       {},
       nullptr,
       0,
       Stream::kOut,
       "  3    run-time error: see KORVA.ERR in the start directory (or standard error"},
      {"unknown keyword",
       "korva",
       {"CFG", "TOPFILES"},
       {},
       nullptr,
       0,
       Stream::kErr,
       "! Unknown keyword TOPFILES, skipped",
       [](const Board& b, const ProgramResult&) {
         // The skipped keyword is logged too, and the exit code stays 0: an unknown keyword does
         // not fail the run.
         EXPECT_NE(logOf(b).find("KORVA ! Unknown keyword TOPFILES, skipped\r\n"), std::string::npos);
       }},
      // --- korva: the environment -----------------------------------------
      {"time limit that is no number",
       "korva",
       {"CFG", "BAK"},
       {{"KORVA_CHILD_TIMEOUT", "abc"}},
       nullptr,
       1,
       Stream::kErr,
       "Error: KORVA_CHILD_TIMEOUT=abc is no number of seconds (0 for no time limit)",
       [](const Board& b, const ProgramResult&) {
         // The time limit is judged before the log is opened, so a refused run leaves no log at
         // all.
         EXPECT_FALSE(fs::exists(b.host(b.generated().korvaLog)));
       }},
      {"negative time limit",
       "korva",
       {"CFG", "BAK"},
       {{"KORVA_CHILD_TIMEOUT", "-5"}},
       nullptr,
       1,
       Stream::kErr,
       "Error: KORVA_CHILD_TIMEOUT=-5 is no number of seconds"},
      {"command processor that is not there",
       "korva",
       {"CFG", "BAK"},
       {{"COMSPEC", "/nonexistent"}},
       nullptr,
       1,
       Stream::kErr,
       "Error: COMSPEC environment variable names no file: COMSPEC=/nonexistent"},
      // A line longer than the screen reaches a pipe whole.
      {"long value in one line",
       "korva",
       {"CFG", "BAK"},
       {{"COMSPEC", "/nonexistent/" + tooLong}},
       nullptr,
       1,
       Stream::kErr,
       "Error: COMSPEC environment variable names no file: COMSPEC=/nonexistent/" + tooLong},
      {"RemoteAccess directory without CONFIG.RA",
       "korva",
       {"CFG", "BAK"},
       {{"RA", "C:\\NOWHERE"}},
       nullptr,
       1,
       Stream::kErr,
       "C:\\NOWHERE\\CONFIG.RA (ROOT/NOWHERE/CONFIG.RA): not found",
       [](const Board&, const ProgramResult& r) {
         // Besides the full path in the row's message, standard error must give the plain error
         // and the value of RA that led to the wrong directory.
         EXPECT_NE(r.stderrText.find("Error: File Not Found - CONFIG.RA"), std::string::npos);
         EXPECT_NE(r.stderrText.find("(RA is set to C:\\NOWHERE)"), std::string::npos);
       }},
      {"system path that is no directory",
       "korva",
       {"CFG", "BAK"},
       {},
       [](const Board& b) { setSystemPath(b, "C:\\GONE\\"); },
       1,
       Stream::kErr,
       "systemPath C:\\GONE (ROOT/GONE) is no directory",
       [](const Board& b, const ProgramResult& r) {
         // Unlike the refusals above, this one comes when the log is already open, so the same
         // words must be found in both places.
         EXPECT_NE(r.stderrText.find("Invalid KORVA System path specified, KORVA halted"), std::string::npos);
         EXPECT_NE(logOf(b).find("! Invalid KORVA System path specified, KORVA halted"), std::string::npos);
       }},
      // --- korva: the configuration file -----------------------------------
      {"configuration in a missing directory",
       "korva",
       {"C:\\NOWHERE\\KORVA.CFG"},
       {},
       nullptr,
       1,
       Stream::kErr,
       "C:\\NOWHERE\\KORVA.CFG (ROOT/NOWHERE/KORVA.CFG): not found - the directory C:\\NOWHERE "
       "(ROOT/NOWHERE) "
       "does not exist"},
      {"configuration on an unmapped drive",
       "korva",
       {"Q:\\KORVA.CFG"},
       {},
       nullptr,
       1,
       Stream::kErr,
       "Q:\\KORVA.CFG: drive Q: is not mapped (set KORVA_DRIVE_Q to its host directory)"},
      {"configuration cut short",
       "korva",
       {"CFG", "BAK"},
       {},
       [](const Board& b) { fs::resize_file(b.host(b.generated().korvaConfig), 5000); },
       3,
       Stream::kErr,
       "C:\\RA\\KORVA\\KORVA.CFG (ROOT/RA/KORVA/KORVA.CFG): 5000 bytes, too short for the layout of a "
       "configuration file (7228 bytes or more)",
       [](const Board& b, const ProgramResult&) {
         // A short read is a run-time error with a report of its own, so the exit code is 3, not
         // the 1 of a configuration that is not found.
         EXPECT_NE(readFileText(b.hostRoot() / "KORVA.ERR").find("Error Code     : 100\r\n"),
                   std::string::npos);
       }},
      // --- korva: a run-time error -------------------------------------------
      {"run-time error",
       "korva",
       {"CFG", "BAK"},
       {},
       [](const Board& b) { makeDirectory(b, "KORVA.DAT"); },
       3,
       Stream::kErr,
       "Runtime error occured.  Check C:\\KORVA.ERR for more information",
       [](const Board& b, const ProgramResult&) {
         // Code 5 is DOS's access denied, which is what a directory in the place of KORVA.DAT
         // amounts to.
         EXPECT_NE(readFileText(b.hostRoot() / "KORVA.ERR").find("Error Code     : 5\r\n"),
                   std::string::npos);
         EXPECT_NE(logOf(b).find("! Runtime error encountered.  Check C:\\KORVA.ERR"), std::string::npos);
       }},
      {"run-time error whose report cannot be written",
       "korva",
       {"CFG", "BAK"},
       {},
       [](const Board& b) {
         // The first directory causes the run-time error, the second keeps its report from being
         // written.
         makeDirectory(b, "KORVA.DAT");
         makeDirectory(b, "KORVA.ERR");
       },
       3,
       Stream::kErr,
       "Runtime error occured.  C:\\KORVA.ERR could not be written",
       [](const Board&, const ProgramResult& r) {
         // On the console the report's lines end in a bare line feed, not the CR LF of the file.
         // The line feeds on both sides make sure that each text fills a line by itself.
         EXPECT_NE(r.stderrText.find("\nError Code     : 5\n"), std::string::npos) << r.stderrText;
         EXPECT_NE(r.stderrText.find("\nError Message  : File Access Denied\n"), std::string::npos);
       }},
      // --- korvachk ------------------------------------------------------------
      {"korvachk: unknown option",
       "korvachk",
       {"CFG", "--bogus"},
       {},
       nullptr,
       2,
       Stream::kErr,
       "korvachk: unknown option --bogus"},
      {"korvachk: no configuration",
       "korvachk",
       {"--repair"},
       {},
       nullptr,
       2,
       Stream::kErr,
       "korvachk: no configuration file given"},
      {"korvachk: --help anywhere",
       "korvachk",
       {"CFG", "--help"},
       {},
       nullptr,
       0,
       Stream::kOut,
       "Usage: korvachk CONFIG [--repair] [AREA...]"},
      {"korvachk: --version", "korvachk", {"--version"}, {}, nullptr, 0, Stream::kOut, "korvachk 2.10"},
      // --- korvaupg ------------------------------------------------------------
      {"korvaupg: unknown option",
       "korvaupg",
       {"CFG", "--bogus"},
       {},
       nullptr,
       2,
       Stream::kErr,
       "korvaupg: unknown option --bogus"},
      {"korvaupg: no file",
       "korvaupg",
       {},
       {},
       nullptr,
       2,
       Stream::kErr,
       "Error: Configuration file must be passed on command line"},
      {"korvaupg: a file of the current layout",
       "korvaupg",
       {"CFG"},
       {},
       nullptr,
       0,
       Stream::kOut,
       "C:\\RA\\KORVA\\KORVA.CFG is already in the current layout (2.10): nothing to convert",
       [](const Board& b, const ProgramResult&) {
         // With nothing to convert, the converter must not leave an output file beside the
         // configuration.
         EXPECT_FALSE(fs::exists(b.host("C:\\RA\\KORVA\\KORVA.NEW")));
       }},
      {"korvaupg: a missing file",
       "korvaupg",
       {"C:\\RA\\KORVA\\GONE.SYS"},
       {},
       nullptr,
       1,
       Stream::kErr,
       "Error: cannot read C:\\RA\\KORVA\\GONE.SYS (ROOT/RA/KORVA/GONE.SYS): not found"},
      {"korvaupg: --version anywhere",
       "korvaupg",
       {"CFG", "--version"},
       {},
       nullptr,
       0,
       Stream::kOut,
       "korvaupg 2.10"},
      // --- korvacfg ------------------------------------------------------------
      {"korvacfg: --help is no file name",
       "korvacfg",
       {"--help"},
       {},
       nullptr,
       0,
       Stream::kOut,
       "Usage: korvacfg CONFIG",
       [](const Board& b, const ProgramResult& r) {
         noFileNamed(b, "--help");
         // The question about creating a file would show that --help had been taken for the name
         // of a new configuration.
         EXPECT_EQ(r.stdoutText.find("Create? [Y/n]"), std::string::npos);
       }},
      {"korvacfg: --version",
       "korvacfg",
       {"--version"},
       {},
       nullptr,
       0,
       Stream::kOut,
       "korvacfg 2.10",
       [](const Board& b, const ProgramResult&) { noFileNamed(b, "--version"); }},
      {"korvacfg: unknown option",
       "korvacfg",
       {"--bogus"},
       {},
       nullptr,
       2,
       Stream::kErr,
       "korvacfg: unknown option --bogus",
       [](const Board& b, const ProgramResult&) { noFileNamed(b, "--bogus"); }},
      {"korvacfg: a word that looks like an option",
       "korvacfg",
       {"-x", "CFG"},
       {},
       nullptr,
       2,
       Stream::kErr,
       "korvacfg: unknown option -x",
       [](const Board& b, const ProgramResult&) { noFileNamed(b, "-x"); }},
      {"korvacfg: no file",
       "korvacfg",
       {},
       {},
       nullptr,
       2,
       Stream::kErr,
       "Error: Configuration file must be passed on command line"},
      {"korvacfg: no terminal",
       "korvacfg",
       {"CFG"},
       {},
       nullptr,
       1,
       Stream::kErr,
       "KORVACFG needs a full-screen terminal (check TERM)",
       [](const Board& b, const ProgramResult&) {
         // The missing terminal has to be noticed before the editor makes its working file.
         EXPECT_FALSE(fs::exists(b.host("C:\\RA\\KORVA\\KORVA.$$$")));
       }},
      {"korvacfg: FILES.RA nowhere",
       "korvacfg",
       {"CFG"},
       {{"RA", "C:\\NOWHERE"}},
       [](const Board& b) { fs::remove(b.host("C:\\RA\\FILES.RA")); },
       1,
       Stream::kErr,
       "Error - Could not open FILES.RA",
       [](const Board&, const ProgramResult& r) {
         // RA points to a directory without the file and prepare has removed the one in C:\RA, so
         // both places searched must be named, with the current directory second.
         EXPECT_NE(r.stderrText.find("(RA is set to C:\\NOWHERE) and in the current directory C:\\ ("),
                   std::string::npos)
             << r.stderrText;
       }},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new board for each row, since prepare and the program itself may change its files.
    const Board board(linuxBoard());
    if (c.prepare) c.prepare(board);
    std::vector<std::string> words;
    // Only a word that is exactly CFG is exchanged; the DOS path differs from the literal ones in
    // the table in that it comes from the generated board.
    for (const std::string& w : c.words) words.push_back(w == "CFG" ? board.generated().korvaConfig : w);
    std::map<std::string, std::string> env = board.env();
    for (const auto& [k, v] : c.env) env[k] = v;
    const ProgramResult r = runProgram(std::string(KORVA_BINARY_DIR "/") + c.program, words, env,
                                       board.hostRoot(), "", std::chrono::seconds(60));
    EXPECT_EQ(r.exitCode, c.exitCode) << r.stdoutText << r.stderrText;
    // The board's host directory is known only now, so ROOT is filled in here: ROOT/GONE becomes
    // that directory followed by /GONE.
    const std::string message = replaced(c.message, "ROOT", board.hostRoot().string());
    const std::string& on = c.stream == Stream::kErr ? r.stderrText : r.stdoutText;
    const std::string& other = c.stream == Stream::kErr ? r.stdoutText : r.stderrText;
    EXPECT_NE(on.find(message), std::string::npos) << message << "\n--- stdout:\n"
                                                   << r.stdoutText << "--- stderr:\n"
                                                   << r.stderrText;
    EXPECT_EQ(other.find(message), std::string::npos) << message;
    // A run that refuses or fails says so on standard error; one that is
    // done has nothing to say there unless it skipped a keyword.
    if (c.exitCode != 0) {
      // The unknown keyword row is held by neither branch: it ends with 0 but has its message on
      // standard error.
      EXPECT_FALSE(r.stderrText.empty());
    } else if (c.stream == Stream::kOut) {
      EXPECT_EQ(r.stderrText, "");
    }
    // Standard output is no terminal here, so it must hold no escape character, with which
    // terminal control sequences begin.
    EXPECT_EQ(r.stdoutText.find('\x1b'), std::string::npos);
    // Comes last and runs even when an expectation above has failed, as those are EXPECTs; a row's
    // own check must not rely on them having passed.
    if (c.check) c.check(board, r);
  }
}

// A generated board names only the archivers Debian has: the three it has
// none for are left empty, so a configured run warns about nothing.
TEST(FailureMessages, AGeneratedBoardStartsWithoutWarningsAboutMissingPrograms) {
  const Board board(linuxBoard());
  const ProgramResult r = board.korva({"BAK"});
  EXPECT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText;
  // The whole stream is compared, so a warning of whatever wording fails the test, not just the
  // one looked for in the log.
  EXPECT_EQ(r.stderrText, "");
  const std::string log = logOf(board);
  // Shows that the backup ran and was logged; without it the check below would pass on a log that
  // is empty or missing.
  EXPECT_NE(log.find("(BAK) Backups made of file database"), std::string::npos) << log;
  EXPECT_EQ(log.find("Not Found In Path"), std::string::npos) << log;
}

}  // namespace
}  // namespace korva::test
