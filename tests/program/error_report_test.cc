/*
 * Brings runs on a generated board to a run-time error and checks what they leave behind: the text
 * of KORVA.ERR, the console lines, the merged log, KORVA.DAT and exit code 3. Several tests place
 * the fault by number: a run without faults journals its file operations, the number of the wanted
 * one is looked up, and a run on a fresh board fails at that number. Both runs must get the same
 * board and words, or the number points at another operation. Other tests cut or remove a file,
 * throw from a wrapped file system, or call the report functions directly.
 */
#include "korva/run/error_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/text.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/file_system_wrapper.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

// One journal line: three words split at white space, then the remainder as it stands, leading
// blank included.
struct JournalEntry {
  std::uint64_t number = 0;
  std::string operation;
  std::string path;
  std::string rest;
};

// Keeps the journal's order, so the first match in a search is the earliest operation. A line "7
// write C:\A.TMP 20" would give number 7, operation "write", the path, and " 20" as the rest. A
// line that does not start with a number still yields an entry, with number 0 and empty texts,
// which the searches below pass over.
std::vector<JournalEntry> parseJournal(const std::vector<std::string>& journal) {
  std::vector<JournalEntry> out;
  for (const auto& line : journal) {
    std::istringstream in(line);
    JournalEntry e;
    in >> e.number >> e.operation >> e.path;
    // Reading goes on right after the path; when nothing follows it, the rest stays empty.
    std::getline(in, e.rest);
    out.push_back(e);
  }
  return out;
}

// The length counts here, not just the wording: 87 bytes with the CR LF, which is what
// writeOfLogLine searches the journal for. If the log line's format or the path in it changes,
// this text must follow.
const std::string kTaskLine =
    "> 5-Jan 14:03:09 KORVA ! (SWITCH) Error opening C:\\RA\\KORVA\\MENSCR.CTL - Error code 2\r\n";

// The number of the write that puts `line` into the temporary log, found by
// a run without faults on an identical board.
std::uint64_t writeOfLogLine(const std::string& line) {
  // The run must end with 0: the missing MENSCR.CTL is an error the task logs and survives, not a
  // run-time error.
  BoardRun dry;
  platform::FaultInjectingFileSystem counting(dry.files());
  EXPECT_EQ(dry.runWords({dry.configPath(), "SWITCH"}, counting), 0);
  // The line is recognised by its size: the first write to a logtemp. file whose rest contains the
  // digits of that size is taken. The test below confirms the choice by finding the SWITCH line
  // absent from the log.
  for (const auto& e : parseJournal(counting.journal())) {
    if (e.operation == "write" && e.path.find("logtemp.") != std::string::npos &&
        e.rest.find(std::to_string(line.size())) != std::string::npos)
      return e.number;
  }
  // A function that returns a value cannot use the ASSERT macros, so the failure is recorded here
  // and 0 returned; callers stop on 0 with ASSERT_GT.
  ADD_FAILURE() << "no write of the task's line in the journal";
  return 0;
}

TEST(RuntimeErrorReport, DiskFullDuringATaskWritesTheReportSavesStateAndMergesTheLog) {
  const std::uint64_t failing = writeOfLogLine(kTaskLine);
  ASSERT_GT(failing, 0u);

  // A new board, because the counting run has already changed its own; the operations must start
  // from the same state for the number to fit.
  BoardRun r;
  platform::FaultInjectingFileSystem disk(r.files());
  disk.failAt(failing, platform::dos::kDiskWrite);
  EXPECT_EQ(r.runWords({r.configPath(), "SWITCH"}, disk), 3);

  // The address is computed from the tag of the place that failed, so the test holds no literal
  // address. The text starts with CR LF because a report opens with an empty line.
  const std::string expected =
      "\r\nAt 14:03:09 On 01-05-97 KORVA 2.10 Encountered an I/O Error\r\n"
      "Error Code     : 101\r\n"
      "Address        : " +
      platform::codeAddress("run/text_file:write-in-flush-buffer") +
      "\r\n"
      "Error Message  : Disk Write Error - Disk full\r\n";
  EXPECT_EQ(readFileText(r.board.hostRoot() / "KORVA.ERR"), expected);

  const auto screen = r.console().lines();
  const std::string notice = centreText("Runtime error occured.  Check C:\\KORVA.ERR for more information");
  // The notice is matched as a whole line, so it has to pass through centreText just as the
  // expected screen line does.
  auto at = std::find(screen.begin(), screen.end(), notice);
  ASSERT_NE(at, screen.end());
  // Guards the two lines read before the notice; the check on at + 3 further down does the same
  // for the two read after it.
  ASSERT_GE(at - screen.begin(), 2);
  EXPECT_EQ(*(at - 1), "");
  EXPECT_EQ(*(at - 2), "");
  ASSERT_LE(at + 3, screen.end());
  EXPECT_EQ(*(at + 1), "");
  EXPECT_EQ(*(at + 2), "Fatal error - Disk full");
  EXPECT_EQ(r.console().colourOf("Runtime error occured."), run::colour::kYellow);
  EXPECT_EQ(r.console().colourOf("Fatal error - Disk full"), run::colour::kBlinkingWhite);
  EXPECT_TRUE(r.console().cursorVisible());
  // The report's lines on the console are error lines (standard error).
  EXPECT_TRUE(anyLineHas(r.console().errorLines(), "Runtime error occured.  Check C:\\KORVA.ERR"));
  EXPECT_TRUE(anyLineHas(r.console().errorLines(), "Fatal error - Disk full"));

  // KORVA.DAT saved and the log merged, with the report's line in it.
  EXPECT_EQ(readFileText(r.board.hostRoot() / "KORVA.DAT").size(), 1284u);
  // The disk failed for one write only, so the log can still take the report's line and the end
  // lines after the fault.
  const auto log = r.korvaLogLines();
  EXPECT_TRUE(anyLineHas(
      log, "> 5-Jan 14:03:09 KORVA ! Runtime error encountered.  Check C:\\KORVA.ERR for more information"));
  EXPECT_TRUE(anyLineHas(log, "Down On 01-05-97 At 14:03:09"));
  EXPECT_FALSE(anyLineHas(log, "(SWITCH) Error opening"));  // the line that failed
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());
}

// The number of the first operation of `kind` (as the journal names it)
// on a file whose DOS path ends in `file`, in a run of `keyword` without
// faults on an identical board.
std::uint64_t firstOperationOn(const std::string& keyword, std::string_view kind, std::string_view file) {
  // Journalled paths are compared by their ending, so a full DOS path works as well as a bare
  // name. Entries whose rest says "copy of" are passed over, and the search goes on to the next
  // operation of that kind.
  BoardRun dry;
  platform::FaultInjectingFileSystem counting(dry.files());
  EXPECT_EQ(dry.runWords({dry.configPath(), keyword}, counting), 0);
  for (const auto& e : parseJournal(counting.journal())) {
    if (e.operation == kind && e.path.ends_with(file) && e.rest.find("copy of") == std::string::npos)
      return e.number;
  }
  ADD_FAILURE() << "no " << kind << " of " << file << " in a run of " << keyword;
  return 0;
}

// Each case fails one operation and expects the same place in two forms: KORVA.ERR gets the
// address alone, while the log and the console add the tag, the operation and the host path.
TEST(RuntimeErrorReport, TheLogAndTheConsoleNameThePlaceTheOperationAndTheHostFile) {
  struct Case {
    std::string keyword;
    platform::Operation fault;
    std::string_view journalKind;  // the operation as the journal names it
    std::string dosFile;
    std::uint16_t code;
    // The kind completes the words "Encountered a", article included: "n I/O" gives "Encountered
    // an I/O Error", " DOS" gives "Encountered a DOS Error".
    std::string tag, operation, kind;
  } cases[] = {
      // A bulletin's line that finds the disk full.
      {"TOPUL", platform::Operation::kWrite, "write", "C:\\RA\\KORVA\\BULLETIN\\TOPUL.$AS", 101,
       "run/text_file:write-in-flush-buffer", "writing", "n I/O"},
      // The new header of an area being packed.
      {"PACK", platform::Operation::kWrite, "write", "C:\\RA\\FDB\\HDR\\FDB1.TMP", 101,
       "radata/area_rebuild:write", "writing", "n I/O"},
      // A bulletin put into place.
      {"TOPUL", platform::Operation::kRename, "rename", "C:\\RA\\KORVA\\BULLETIN\\TOPUL.$AS", 5,
       "bulletins/bulletin_writer:rename-plain", "renaming", " DOS"},
      // A state file replaced whole.
      {"DLCOUNT", platform::Operation::kFlush, "flush", "C:\\KORVA.$CN", 162,
       "filedb/download_counters:write", "flushing", " Critical"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword + " " + c.dosFile);
    // Counted anew for each case, since the number depends on the keyword that runs as well as on
    // the file.
    const std::uint64_t failing = firstOperationOn(c.keyword, c.journalKind, c.dosFile);
    ASSERT_GT(failing, 0u);
    BoardRun r;
    platform::FaultInjectingFileSystem disk(r.files());
    disk.failAt(failing, c.code);
    EXPECT_EQ(r.runWords({r.configPath(), c.keyword}, disk), 3);

    const std::string address = platform::codeAddress(c.tag);
    EXPECT_EQ(readFileText(r.board.hostRoot() / "KORVA.ERR"),
              "\r\nAt 14:03:09 On 01-05-97 KORVA 2.10 Encountered a" + c.kind +
                  " Error\r\n"
                  "Error Code     : " +
                  std::to_string(c.code) + "\r\nAddress        : " + address +
                  "\r\nError Message  : " + std::string(run::errorMessage(c.code)) + "\r\n");
    // The host path comes from this run's board, not from the counting run's, which had a
    // directory of its own.
    const std::string where = "Runtime error " + std::to_string(c.code) + " at " + address + " (" + c.tag +
                              "): " + c.operation + " " + r.hostPath(c.dosFile).string();
    const auto log = r.korvaLogLines();
    EXPECT_TRUE(
        anyLineHas(log, "KORVA ! Runtime error encountered.  Check C:\\KORVA.ERR for more information"));
    EXPECT_TRUE(anyLineHas(log, "KORVA ! " + where)) << where;
    EXPECT_TRUE(anyLineHas(r.console().errorLines(), where)) << where;
  }
}

TEST(RuntimeErrorReport, AFaultOfTheProgramKeepsItsOwnMessage) {
  // A file system that fails as no DosError does: the program's own fault,
  // whose description holds a line end.
  class Faulty final : public platform::FileSystemWrapper {
   public:
    using FileSystemWrapper::FileSystemWrapper;
    // Only open is overridden, and only for USERS.BBS; other calls reach the board's files, so the
    // report, the log and the state can still be written after the throw.
    platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                              platform::OpenMode mode) override {
      if (path.ends_with("USERS.BBS")) throw std::logic_error("record 7 of 3\nwas asked for");
      return FileSystemWrapper::open(path, mode);
    }
  };
  BoardRun r;
  Faulty files(r.files());
  EXPECT_EQ(r.runWords({r.configPath(), "TOPUL"}, files), 3);
  // The exception's own text stays out of the file, which gets the fixed message of code 204 and
  // the address NIL.
  EXPECT_EQ(readFileText(r.board.hostRoot() / "KORVA.ERR"),
            "\r\nAt 14:03:09 On 01-05-97 KORVA 2.10 Encountered a Fatal Error\r\n"
            "Error Code     : 204\r\n"
            "Address        : NIL\r\n"
            "Error Message  : Invalid Pointer Operation\r\n");
  const auto log = r.korvaLogLines();
  // The line end inside the description has become a blank, so the message stays one line in the
  // log and on the console.
  EXPECT_TRUE(anyLineHas(log, "KORVA ! Runtime error 204 at NIL: record 7 of 3 was asked for"));
  EXPECT_TRUE(anyLineHas(r.console().errorLines(), "Runtime error 204 at NIL: record 7 of 3 was asked for"));
}

TEST(RuntimeErrorReport, ReportThatCannotBeWrittenStillSavesStateAndMergesTheLog) {
  const std::uint64_t failing = writeOfLogLine(kTaskLine);
  ASSERT_GT(failing, 0u);

  BoardRun r;
  // A directory where KORVA.ERR should go: the report can be neither
  // appended to nor created.
  std::filesystem::create_directories(r.board.hostRoot() / "KORVA.ERR");
  platform::FaultInjectingFileSystem disk(r.files());
  disk.failAt(failing, platform::dos::kDiskWrite);
  EXPECT_EQ(r.runWords({r.configPath(), "SWITCH"}, disk), 3);

  // The report must leave the obstacle alone and not replace the directory to make room for its
  // file.
  EXPECT_TRUE(std::filesystem::is_directory(r.board.hostRoot() / "KORVA.ERR"));
  EXPECT_TRUE(anyLineHas(r.console().lines(), "Fatal error - Disk full"));
  // The report the file could not take is shown on the console, as error
  // lines, and the console does not send the sysop to a file that is not
  // there.
  const auto screen = r.console().errorLines();
  EXPECT_TRUE(anyLineHas(screen, "Runtime error occured.  C:\\KORVA.ERR could not be written"));
  EXPECT_FALSE(anyLineHas(r.console().lines(), "Check C:\\KORVA.ERR"));
  // The search starts at the heading, past the report's opening empty line; the ASSERT_LE below
  // covers the three lines read after it.
  auto first =
      std::find(screen.begin(), screen.end(), "At 14:03:09 On 01-05-97 KORVA 2.10 Encountered an I/O Error");
  ASSERT_NE(first, screen.end());
  ASSERT_LE(first + 4, screen.end());
  EXPECT_EQ(*(first + 1), "Error Code     : 101");
  EXPECT_EQ(*(first + 2), "Address        : " + platform::codeAddress("run/text_file:write-in-flush-buffer"));
  EXPECT_EQ(*(first + 3), "Error Message  : Disk Write Error - Disk full");
  EXPECT_EQ(readFileText(r.board.hostRoot() / "KORVA.DAT").size(), 1284u);
  const auto log = r.korvaLogLines();
  // With no file to refer to, the log line itself carries the code and the message.
  EXPECT_TRUE(
      anyLineHas(log,
                 "! Runtime error encountered.  Error Code 101: Disk Write Error - Disk full (C:\\KORVA.ERR "
                 "could not be written)"));
  EXPECT_TRUE(anyLineHas(log, "Down On 01-05-97 At 14:03:09"));
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());
}

// Calls the report directly, twice on one board with a new context each time, so the second must
// append to the file the first one made.
TEST(RuntimeErrorReport, TwoFailuresLeaveTwoReportsEachAfterAnEmptyLine) {
  BoardRun r;
  auto p = r.platform();
  for (std::uint16_t code : {std::uint16_t{2}, std::uint16_t{203}}) {
    run::RunContext ctx(p);
    // Set by hand because no run has filled the context; it decides where KORVA.ERR goes, whatever
    // the current directory is.
    ctx.startDirectory = "C:\\";
    // The failure happened elsewhere; the report still goes to the start
    // directory.
    ASSERT_TRUE(r.files().changeDirectory("C:\\RA\\KORVA").ok());
    EXPECT_EQ(run::reportRuntimeError(ctx, code, "NIL"), 3);
  }
  EXPECT_EQ(readFileText(r.board.hostRoot() / "KORVA.ERR"),
            "\r\nAt 14:03:09 On 01-05-97 KORVA 2.10 Encountered a DOS Error\r\n"
            "Error Code     : 2\r\n"
            "Address        : NIL\r\n"
            "Error Message  : File Not Found - Check Paths In Configuration File\r\n"
            "\r\nAt 14:03:09 On 01-05-97 KORVA 2.10 Encountered a Fatal Error\r\n"
            "Error Code     : 203\r\n"
            "Address        : NIL\r\n"
            "Error Message  : Heap Overflow\r\n");
  EXPECT_TRUE(anyLineHas(r.console().lines(), "Fatal Error - Heap Overflow"));
  EXPECT_FALSE(std::filesystem::exists(r.hostPath("C:\\RA\\KORVA") / "KORVA.ERR"));
}

// The codes lie on both sides of the limits between kinds: 149 is still I/O and 150 already
// Critical. Empty text means none is defined, as for 33 and 149; 162 and 214 have a message but no
// console line.
TEST(RuntimeErrorReport, KindWordsMessagesAndConsoleLines) {
  struct Case {
    std::uint16_t code;
    std::string_view kind, message, console;
  } cases[] = {
      {3, " DOS", "Path Not Found - Check Paths In Configuration File", ""},
      {4, " DOS", "Too Many Open Files -  Make Sure CONFIG.SYS Has FILES=15 Or Higher", ""},
      {17, " DOS", "Cannot Rename A File Across Drives", ""},
      {33, " DOS", "", ""},
      {100, "n I/O", "Disk Read Error - Filesize Not As Expected", ""},
      {101, "n I/O", "Disk Write Error - Disk full", "Fatal error - Disk full"},
      {149, "n I/O", "", ""},
      {150, " Critical", "Disk Is Write Protected! - Remove Write Protect Tab",
       "Fatal Error - Disk Is Write Protected! - Remove Write Protect Tab"},
      {162, " Critical", "Hardware Failure", ""},
      {201, " Fatal", "Range Check Error", "Fatal Error - Range Check Error"},
      {202, " Fatal", "Stack Overflow", "Fatal Error - Stack Overflow"},
      {214, " Fatal", "Collection Overflow Error", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run::errorKindWord(c.code), c.kind) << c.code;
    EXPECT_EQ(run::errorMessage(c.code), c.message) << c.code;
    EXPECT_EQ(run::errorConsoleLine(c.code), c.console) << c.code;
  }
}

// An exit code already in the context, 0 or 1, must not show through: the report's result is 3
// either way.
TEST(RuntimeErrorReport, EndsWithThreeWhetherOrNotAVirusWasReportedBefore) {
  BoardRun r;
  auto p = r.platform();
  for (std::uint8_t before : {std::uint8_t{0}, std::uint8_t{1}}) {
    run::RunContext ctx(p);
    ctx.startDirectory = "C:\\";
    ctx.exitCode = before;
    EXPECT_EQ(run::reportRuntimeError(ctx, platform::dos::kDiskWrite, "NIL"), 3);
  }
  // Both reports were written all the same.
  EXPECT_EQ(countLinesWith(textLines(readFileText(r.board.hostRoot() / "KORVA.ERR")), "Error Code     : 101"),
            2);
}

// At 5000 bytes the file ends before its layout does, so the read comes up short and is reported
// as code 100.
TEST(RuntimeErrorReport, ShortConfigurationFileEndsInAReportNotACrash) {
  BoardRun r;
  const auto cfg = r.hostPath(r.configPath());
  writeFileText(cfg, readFileText(cfg).substr(0, 5000));
  EXPECT_EQ(r.run({"NOTHING"}), 3);
  const std::string report = readFileText(r.board.hostRoot() / "KORVA.ERR");
  EXPECT_NE(report.find("Encountered an I/O Error\r\nError Code     : 100\r\n"), std::string::npos) << report;
  EXPECT_FALSE(r.hostExists(r.board.generated().korvaLog));  // no log was open yet
}

// A refusal at start-up ends with 1 and its own message; KORVA.ERR is kept for run-time errors,
// which end with 3.
TEST(RuntimeErrorReport, RefusedStartUpWritesNoReport) {
  BoardRun r;
  std::filesystem::remove(r.hostPath("C:\\RA\\MESSAGES.RA"));
  EXPECT_EQ(r.run(), 1);
  EXPECT_FALSE(std::filesystem::exists(r.board.hostRoot() / "KORVA.ERR"));
}

}  // namespace
}  // namespace korva::test
