#include "korva/run/error_report.h"

#include <array>
#include <utility>
#include <vector>

#include "common/text.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/korva_dat_file.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/run/text_file.h"

namespace korva::run {

namespace {

struct ErrorText {
  std::uint16_t code;
  std::string_view message;
  std::string_view consoleLine;
};

constexpr std::array<ErrorText, 44> kErrorTexts{{
    {2, "File Not Found - Check Paths In Configuration File", ""},
    {3, "Path Not Found - Check Paths In Configuration File", ""},
    {4, "Too Many Open Files -  Make Sure CONFIG.SYS Has FILES=15 Or Higher", ""},
    {5, "File Access Denied", ""},
    {6, "Invalid File Handle - File Variable Corrupted", ""},
    {12, "Invalid File Access Code", ""},
    {15, "Invalid Drive Number", ""},
    {16, "Cannot Remove Current Directory", ""},
    {17, "Cannot Rename A File Across Drives", ""},
    {100, "Disk Read Error - Filesize Not As Expected", ""},
    {101, "Disk Write Error - Disk full", "Fatal error - Disk full"},
    {102, "File Not Assigned", ""},
    {103, "File Not Open", ""},
    {104, "File Not Open For Read Operations", ""},
    {105, "File Not Open For Write Operations", ""},
    {106, "Invalid Numerical Format In A Text File", ""},
    {150, "Disk Is Write Protected! - Remove Write Protect Tab",
     "Fatal Error - Disk Is Write Protected! - Remove Write Protect Tab"},
    {151, "Unknown Unit", ""},
    {152, "Drive Not Ready", ""},
    {153, "Unknown Command", ""},
    {154, "Data CRC Error", ""},
    {155, "Bad Drive Request Structure Length", ""},
    {156, "Disk Seek Error", ""},
    {157, "Unknown Media Type", ""},
    {158, "Sector Not Found", ""},
    {159, "Printer Out Of Paper", ""},
    {160, "Device Write Fault", ""},
    {161, "Device Read Fault", ""},
    {162, "Hardware Failure", ""},
    {200, "Division By Zero", ""},
    {201, "Range Check Error", "Fatal Error - Range Check Error"},
    {202, "Stack Overflow", "Fatal Error - Stack Overflow"},
    {203, "Heap Overflow", "Fatal Error - Heap Overflow"},
    {204, "Invalid Pointer Operation", ""},
    {205, "Floating Point Overflow", ""},
    {206, "Floating Point Underflow", ""},
    {207, "Invalid Floating Point Operation", ""},
    {208, "Overlay Manager Not Installed", ""},
    {209, "Overlay File Read Error", ""},
    {210, "Object Not Initialized", ""},
    {211, "Call To Abstract Method", ""},
    {212, "Stream Registration Error", ""},
    {213, "Collection Index Out Of Range", ""},
    {214, "Collection Overflow Error", ""},
}};

const ErrorText* findText(std::uint16_t code) {
  for (const ErrorText& t : kErrorTexts)
    if (t.code == code) return &t;
  return nullptr;
}

}  // namespace

std::string_view errorMessage(std::uint16_t code) {
  const ErrorText* t = findText(code);
  return t ? t->message : std::string_view();
}

std::string_view errorConsoleLine(std::uint16_t code) {
  const ErrorText* t = findText(code);
  return t ? t->consoleLine : std::string_view();
}

std::string_view errorKindWord(std::uint16_t code) {
  if (code >= 100 && code <= 149) return "n I/O";
  if (code >= 150 && code <= 199) return " Critical";
  if (code >= 200) return " Fatal";
  return " DOS";
}

namespace {

// The lines of one report, behind the empty line that begins it.
std::vector<std::string> reportLines(RunContext& ctx, std::uint16_t code, std::string_view address) {
  return {"At " + timeText(ctx) + " On " + dateText(ctx) + " KORVA 2.10 Encountered a" +
              std::string(errorKindWord(code)) + " Error",
          "Error Code     : " + std::to_string(code),
          "Address        : " + std::string(address.empty() ? "NIL" : address),
          "Error Message  : " + std::string(errorMessage(code))};
}

// Writes the report into KORVA.ERR (appended to when it exists; created only
// when missing, so earlier reports are never emptied) and logs where it is.
void writeReport(RunContext& ctx, const std::vector<std::string>& lines, const std::string& reportPath,
                 bool& logged) {
  // Copies that fail at the same moment append in turn (takeAppendTurn).
  platform::FileSystem& fs = ctx.files();
  auto file = fs.open(reportPath);
  if (!file && file.code() == platform::dos::kFileNotFound) {
    file = fs.createNew(reportPath);
    if (!file && file.code() == platform::dos::kFileExists) file = fs.open(reportPath);
  }
  if (!file)
    platform::throwDosError(file.code(), "run/error_report:open-in-write-report-1", "opening", reportPath);
  takeAppendTurn(**file, reportPath);
  TextFile report = std::move(TextFile::forAppending(std::move(*file), reportPath))
                        .orThrow("run/error_report:open-in-write-report-2");
  report.writeLine("");
  report.writeLine(lines.front());
  logLine(ctx, "! Runtime error encountered.  Check " + reportPath + " for more information");
  logged = true;
  for (std::size_t i = 1; i < lines.size(); ++i) report.writeLine(lines[i]);
  report.close();
}

}  // namespace

namespace {

// A text fit for one line of the log: control characters (a message may
// hold line ends) become blanks, and a very long text is cut.
std::string oneLine(std::string text) {
  constexpr std::size_t kLongest = 300;
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  if (text.size() > kLongest) text.resize(kLongest);
  return text;
}

// The host's name of a DOS path, or the DOS path when it has none.
std::string hostNameOf(RunContext& ctx, const std::string& path) {
  try {
    if (auto host = ctx.files().hostPath(path)) return *host;
  } catch (const std::exception&) {
  }
  return path;
}

}  // namespace

std::string failureLine(RunContext& ctx, std::uint16_t code, std::string_view address,
                        const FailureDetail& detail) {
  if (detail.tag.empty() && detail.operation.empty() && detail.path.empty() && detail.message.empty())
    return {};
  std::string line =
      "Runtime error " + std::to_string(code) + " at " + std::string(address.empty() ? "NIL" : address);
  if (!detail.tag.empty()) line += " (" + detail.tag + ")";
  std::string what = detail.operation;
  if (!detail.path.empty()) {
    if (!what.empty()) what += ' ';
    what += hostNameOf(ctx, detail.path);
  }
  if (!detail.message.empty()) {
    if (!what.empty()) what += ": ";
    what += detail.message;
  }
  if (!what.empty()) line += ": " + what;
  return oneLine(std::move(line));
}

int reportRuntimeError(RunContext& ctx, std::uint16_t code, std::string_view address) {
  return reportRuntimeError(ctx, code, address, FailureDetail{});
}

int reportRuntimeError(RunContext& ctx, std::uint16_t code, std::string_view address,
                       const FailureDetail& detail) {
  platform::Console& console = ctx.console();
  console.showCursor(true);
  // The report names the file by its full path; in a root directory there
  // is one backslash between drive and name.
  const std::string reportPath = joinPath(ctx.startDirectory, "KORVA.ERR");
  // A step's line left open is ended where it was going (standard output).
  if (console.cursorColumn() != 1) console.newLine();
  const platform::ErrorLines errors(console);

  showLine(console, "");
  showLine(console, "");
  bool logged = false;
  const std::vector<std::string> lines = reportLines(ctx, code, address);
  std::string failure;
  try {
    writeReport(ctx, lines, reportPath, logged);
  } catch (const platform::DosError& e) {
    failure = "DOS error " + std::to_string(e.code());
  } catch (const std::exception&) {
    failure = "an error";
  }
  setColour(console, colour::kYellow);
  if (failure.empty()) {
    showLine(console, centreText("Runtime error occured.  Check " + reportPath + " for more information"));
    setColour(console, colour::kGrey);
  } else {
    // KORVA.ERR cannot be written (a start directory the run may not write
    // in, a full disk): the whole report goes to standard error instead,
    // which is what cron mails to the sysop.
    showLine(console, "Runtime error occured.  " + reportPath + " could not be written (" + failure +
                          "); the report follows");
    setColour(console, colour::kGrey);
    for (const std::string& line : lines) showLine(console, line);
  }
  if (!logged) {
    try {
      logLine(ctx, "! Runtime error encountered.  Error Code " + std::to_string(code) + ": " +
                       std::string(errorMessage(code)) + " (" + reportPath + " could not be written)");
    } catch (const std::exception&) {
    }
  }
  // Where it failed, for the sysop who reads the log: the place, what was
  // being done and to which file.
  std::string where;
  try {
    where = failureLine(ctx, code, address, detail);
    if (!where.empty()) logLine(ctx, "! " + where);
  } catch (const std::exception&) {
  }

  if (const std::string_view line = errorConsoleLine(code); !line.empty()) {
    showLine(console, "");
    setColour(console, colour::kBlinkingWhite);
    showLine(console, line);
    setColour(console, colour::kGrey);
  }
  if (!where.empty()) {
    showLine(console, "");
    showLine(console, where);
  }

  // The state file and the log are saved whatever became of the report: a
  // run that ends on an error must not cost the download counters their
  // place in the logs, nor the sysop the lines of the run.
  try {
    if (ctx.korvaDatLoaded) saveKorvaDat(ctx);
  } catch (const std::exception&) {
  }
  try {
    closeActivityLog(ctx);
  } catch (const std::exception&) {
    // The temporary log stays where it is and is merged by the next run.
  }
  endCriticalSection();
  // A run that failed says so to its caller, whatever else happened in it
  // (a virus alarm included: the report names the failure, the log the
  // alarm).
  return kRuntimeErrorExitCode;
}

}  // namespace korva::run
