/*
 * Turns the way a scanner run ended into one of three verdicts, and tells whether a program text
 * means the configured scanner. The clean and alarm cases are tested first and everything else
 * falls through to not scanned, so an unexpected exit code is never taken for a clean result.
 */
#include "korva/external/scan_verdict.h"

#include <string>

#include "korva/external/virus_alarm.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "platform/dos_path.h"

namespace korva::external {
namespace {

// By the shell's convention 126 and 127 say that the command itself could not be run, so neither
// counts as a virus finding although both lie between 1 and 254.
constexpr std::uint16_t kCannotExecute = 126;
constexpr std::uint16_t kNotStarted = 127;

// The last component of a program text's first word, whichever separator
// it uses, in capitals.
std::string baseName(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // "C:\TOOLS\scan.exe /A" is cut to its first word here and ends as "SCAN.EXE"; the extension
  // stays part of the comparison.
  if (auto blank = text.find(' '); blank != std::string_view::npos) text = text.substr(0, blank);
  auto cut = text.find_last_of("\\/:");
  return platform::dosUpper(cut == std::string_view::npos ? text : text.substr(cut + 1));
}

}  // namespace

ScanVerdict judgeScan(run::RunContext& ctx, std::string_view tag, std::string_view target,
                      const ExternalOutcome& outcome) {
  const std::uint16_t e = outcome.errorLevel;
  const std::string lead(tag);
  const std::string on(target);
  if (outcome.ranToEnd() && e == 0) {
    run::logLine(ctx, lead + " " + on + " does not contain a virus");
    return ScanVerdict::kClean;
  }
  if (outcome.ranToEnd() && e >= 1 && e <= 254 && e != kCannotExecute && e != kNotStarted) {
    raiseVirusAlarm(ctx, tag, target, e);
    return ScanVerdict::kAlarm;
  }
  // Reached with 126, 127 or anything from 255 up; a run that did not end gets only the line
  // below.
  if (outcome.ranToEnd())
    run::logLine(
        ctx, "! " + lead + " " + outcome.name + " returned errorlevel " + std::to_string(e) + " on " + on);
  run::logLine(ctx, "! " + lead + " " + on + " could not be scanned");
  return ScanVerdict::kNotScanned;
}

bool isScannerProgram(run::RunContext& ctx, std::string_view program) {
  const std::string a = baseName(program);
  // Without the test for empty, a blank program text would match a scanner setting that is blank
  // too.
  return !a.empty() && a == baseName(ctx.configuration.virusScanner.text());
}

}  // namespace korva::external
