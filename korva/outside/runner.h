// The external program runner: every outside program that korva starts (the
// archivers, the virus scanner, the commands of the control files) goes
// through runExternal.
//
// Commands the system builds itself are argument vectors: the program, its
// configured parameters split at blanks, and operands already turned into
// host paths (see command_words.h).  No shell reads them, so no name from
// disk, a log or an archive can change what runs.  Only the lines of the
// sysop's control files go to the command processor (runCommandLine).
//
// Around each program the runner
//  - creates systemPath + "korva.sem" (empty) before and removes it after;
//  - on a terminal saves the screen and cursor, clears the window and draws
//    the white-on-blue "Executing NAME" box; the child's output appears
//    below it, and the saved screen is drawn back afterwards.  Without a
//    terminal (cron) the box is the one plain line "Executing NAME" and the
//    child's output passes through;
//  - gives the child /dev/null (or the command's input file) as standard
//    input, a process group of its own and a time limit: the environment's
//    KORVA_CHILD_TIMEOUT in seconds (default 600 for built commands, none
//    for control-file lines unless set; 0 = none).  At the limit the group
//    gets SIGTERM, then SIGKILL;
//  - returns the outcome and logs it:
//
//    | outcome                          | errorLevel    | line                                          |
//    |----------------------------------|---------------|-----------------------------------------------|
//    | could not be started             | 127           | "! " tag " " NAME " could not be started on " |
//    |                                  |               |   target " - Error code " DOS code (always)   |
//    | ended by signal n                | 256 + n       | "! " tag " " NAME " ended by signal " n " on " |
//    |                                  |               |   target (always)                             |
//    | stopped at the time limit s      | 256 + signal  | "! " tag " " NAME " stopped after " s         |
//    |                                  |               |   " seconds on " target (always)              |
//    | stopped at a bound of its writes | 256 + signal  | "! " tag " " NAME " stopped: it wrote more    |
//    |                                  |               |   than it may on " target (always)            |
//    | exit code e 1..255               | e             | "! " tag " " NAME " returned errorlevel " e   |
//    |                                  |               |   " on " target (only for kFailure)           |
//    | 0                                | 0             | none                                          |
//
//    What an exit code means beyond that is the caller's to say: the
//    command tells the runner which errorlevels are its own (Errorlevels),
//    and the scan tasks judge the scanner's (scan_verdict.h).  The runner
//    never looks at the tag or the program to decide what it does.
//
// NAME is the first word of the program text in capitals.  The log lines
// show the target as the caller gives it (DOS paths, a quoted command).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::run {
struct RunContext;
}

namespace korva::external {

// What an exit code of 1 or more, from a program that ran to its end, is to
// the caller.
enum class Errorlevels {
  // A failure: the runner logs "returned errorlevel" and, on a plain
  // console, shows the program's output.
  kFailure,
  // An answer the caller expects and reports itself (unzip's "filename not
  // matched" when ADDMSNG asks for a FILE_ID.DIZ the archive lacks; the
  // comment program of COMMENT): nothing is logged or shown.
  kExpected,
  // The caller's verdict to make (the virus scanner, scan_verdict.h): no
  // line is logged; the output is shown as for a failure.
  kVerdict,
};

// A command that the system builds itself.
struct ExternalCommand {
  // The program as configured: a name looked up in PATH ("unzip"), a host
  // path ("/usr/bin/unzip") or a DOS path ("C:\UTIL\PKZIP.EXE").  Its
  // first word is the program; further words of it come first among the
  // arguments.
  std::string program;
  // The words after the program, host paths already (command_words.h).
  std::vector<std::string> arguments;
  // DOS directory the program starts in; empty: the current directory.
  std::string workingDirectory;
  // DOS path of the file the program reads as standard input; empty:
  // /dev/null.
  std::string standardInput;
  // Bounds on what the program writes (platform::ProcessRequest): the
  // largest file in bytes (0: none), and a test asked while it runs.
  std::uint64_t fileSizeLimit = 0;
  std::function<bool()> withinBounds;
  Errorlevels errorlevels = Errorlevels::kFailure;
};

struct ExternalOutcome {
  std::uint16_t errorLevel = 0;  // as in the table above
  bool started = false;
  bool endedAbnormally = false;  // by a signal or at the time limit
  bool overBound = false;        // stopped at a bound of what it writes
  std::string name;              // NAME, as the box and the log lines show it
  // True when the program ran to its end, whatever it returned.
  [[nodiscard]] bool ranToEnd() const { return started && !endedAbnormally; }
  // True when the program ran to its end and returned 0.
  [[nodiscard]] bool succeeded() const { return started && !endedAbnormally && errorLevel == 0; }
};

// Runs one built command and waits for it.  tag is the caller's keyword in
// parentheses ("(SCANA)"); target is what the log lines name.  When this
// returns, the screen is as it was and the outcome is logged as in the
// table above.  A semaphore
// that cannot be created ends the run through the run-time error report.
ExternalOutcome runExternal(run::RunContext& ctx, std::string_view tag, std::string_view target,
                            const ExternalCommand& command);

// Runs one line of a control file through the command processor: COMSPEC
// (a host or DOS path) or /bin/sh when it is unset, as {processor, "-c",
// line}, in the current directory.  The program name shown and logged is
// the line's first word in capitals; the target is the line in double
// quotes.  Otherwise as runExternal.
ExternalOutcome runCommandLine(run::RunContext& ctx, std::string_view tag, std::string_view line,
                               Errorlevels errorlevels = Errorlevels::kFailure);

// The time limit for a child in seconds (0 = none): KORVA_CHILD_TIMEOUT
// when it is set to a number, otherwise `fallback`.
[[nodiscard]] int childTimeout(run::RunContext& ctx, int fallback);
inline constexpr int kDefaultChildTimeout = 600;

}  // namespace korva::external
