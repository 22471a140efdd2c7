/*
 * Runs the board check as a command-line program: it sorts the words into options, hands them to
 * checkBoard with the file system, prints the report and turns the outcome into an exit code.
 * Report lines and the summary go to standard output, usage and read or write errors to standard
 * error. The report is printed only after checkBoard returns, so a DosError thrown from it leaves
 * just the error message.
 */
#include "korvachk/check_program.h"

#include <charconv>
#include <cstdio>

#include "common/path_text.h"
#include "korva/check/board_check.h"
#include "platform/dos_error.h"

namespace korva::check {

namespace {

enum class Tone { kPlain, kFinding, kGood };

// Findings are whole lines, however long: they go to standard output as they
// are, in the console's colours (bright red, bright green) on a terminal.
void show(const platform::Console& console, std::string_view text, Tone tone = Tone::kPlain) {
  // Output sent to a file or pipe gets no escape sequences, so its lines stay plain text.
  const bool colour = console.isTerminal() && tone != Tone::kPlain;
  if (colour) std::fputs(tone == Tone::kFinding ? "\x1b[1;31m" : "\x1b[1;32m", stdout);
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (colour) std::fputs("\x1b[0m", stdout);
  std::fputc('\n', stdout);
}

constexpr std::string_view kVersion = "korvachk 2.10";

void usageLines(std::FILE* stream) {
  for (std::string_view line : {
           "Usage: korvachk CONFIG [--repair] [AREA...]",
           "       korvachk --help | --version",
           "Checks the file database, the Hudson message base, the user file, the",
           "configuration and korva's state files; --repair mends what can be mended",
           "without losing data.  Options may stand anywhere.",
           "Exit codes: 0 sound, 1 findings, 2 could not check or usage error, 143 stopped.",
       }) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
  }
}

// A usage error: what was wrong and the usage, on standard error.
int usageError(std::string_view problem) {
  // Standard output is buffered; flushing it first keeps earlier output ahead of the message when
  // both streams go to the same place.
  std::fflush(stdout);
  std::fprintf(stderr, "korvachk: %.*s\n", static_cast<int>(problem.size()), problem.data());
  usageLines(stderr);
  return kCouldNotCheck;
}

// The RemoteAccess directory as korva finds it: RA, else the current one.
std::string raDirectory(platform::Platform& platform) {
  std::string ra = platform.environment.get("RA").value_or("");
  if (ra.empty()) ra = platform.files.currentDirectory();
  // A path starting with "/" is a host path and is exchanged for its DOS form; if there is none,
  // it is kept as it stands.
  if (!ra.empty() && ra.front() == '/') {
    auto dos = platform.files.dosPathOf(ra);
    if (dos) ra = *dos;
  }
  return withBackslash(ra);
}

}  // namespace

int runCheckProgram(platform::Platform& platform, const std::vector<std::string>& words) {
  platform::Console& console = platform.console;
  CheckOptions options;
  bool help = false;
  bool version = false;
  for (const std::string& word : words) {
    if (word == "--help") {
      help = true;
    } else if (word == "--version") {
      version = true;
    } else if (word == "--repair") {
      options.repair = true;
    } else if (word.rfind("--", 0) == 0) {
      return usageError("unknown option " + word);
    } else if (options.configurationPath.empty()) {
      // The first word without "--" is the configuration, whatever it looks like, and later ones
      // are areas: "5 board.cfg" takes "5" as the file and then refuses "board.cfg" as an area.
      options.configurationPath = word;
    } else {
      unsigned area = 0;
      auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), area);
      // Both tests are needed: "12a" converts to 12 without an error but stops before the "a",
      // while "-1" or a number too big for unsigned sets error.
      if (error != std::errc() || end != word.data() + word.size())
        return usageError("an area is given by its number, not " + word);
      options.areas.push_back(area);
    }
  }
  // Answered only after all words are read, so a bad option is refused even beside --help, and
  // --help wins over --version.
  if (help) {
    usageLines(stdout);
    return kSound;
  }
  if (version) {
    show(console, kVersion);
    return kSound;
  }
  if (options.configurationPath.empty()) return usageError("no configuration file given");
  options.raDirectory = raDirectory(platform);
  options.stopRequested = [&stop = platform.stop] { return stop.stopRequested(); };

  std::fflush(stdout);
  CheckReport report;
  try {
    report = checkBoard(platform.files, options);
  } catch (const platform::DosError& e) {
    std::fflush(stdout);
    const std::string message =
        "! Check ended by a read or write error " + std::to_string(e.code()) + " (" + e.what() + ")";
    std::fprintf(stderr, "%s\n", message.c_str());
    return kCouldNotCheck;
  }
  for (const CheckReport::Line& line : report.lines())
    show(console, line.text, line.isFinding ? Tone::kFinding : Tone::kPlain);
  const std::size_t findings = report.findings();
  std::string summary = "korvachk: " + std::to_string(findings) + (findings == 1 ? " finding" : " findings");
  if (options.repair)
    summary += ", " + std::to_string(report.repairs()) + (report.repairs() == 1 ? " repair" : " repairs");
  show(console, summary, findings ? Tone::kFinding : Tone::kGood);
  std::fflush(stdout);
  // The order sets the precedence: a stopped run returns the stop code even with findings, and an
  // incomplete check returns kCouldNotCheck rather than kFindings, so kSound needs a run that
  // ended with none of the three.
  if (report.stopped()) return platform.stop.stopExitCode();
  if (report.couldNotCheck()) return kCouldNotCheck;
  return findings ? kFindings : kSound;
}

}  // namespace korva::check
