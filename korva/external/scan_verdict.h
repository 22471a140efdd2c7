// What a run of the virus scanner says.  The runner only starts the program
// and reports how it ended (runner.h); the tasks that run the scanner (SCANA
// and SCANB, and a control-file line whose program is the scanner) judge its
// exit code here:
//
//   ran to its end with 0             tag " " target " does not contain a virus"
//   ran to its end with 1 to 254,     the virus alarm (virus_alarm.h: the .VIR
//     except 126 and 127              text posted to the sysop, "!!! " tag " "
//                                     target " CONTAINS A VIRUS", exitCode 1)
//   anything else                     "! " tag " " NAME " returned errorlevel "
//                                     e " on " target when it ran to its end
//                                     (the runner has logged why it did not),
//                                     then "! " tag " " target " could not be
//                                     scanned" - never "does not contain"
//
// The scanner is run with Errorlevels::kVerdict, so that the runner logs no
// errorlevel of its own.
#pragma once

#include <string_view>

#include "korva/outside/runner.h"

namespace korva::run {
struct RunContext;
}

namespace korva::external {

enum class ScanVerdict {
  kClean,       // exit code 0
  kAlarm,       // the alarm was raised
  kNotScanned,  // "could not be scanned" was logged
};

// Judges and logs the scanner's outcome over `target` as in the table above.
ScanVerdict judgeScan(run::RunContext& ctx, std::string_view tag, std::string_view target,
                      const ExternalOutcome& outcome);

// True when the program text names the configured virus scanner (base
// names of the first words equal without regard to letter case).
[[nodiscard]] bool isScannerProgram(run::RunContext& ctx, std::string_view program);

}  // namespace korva::external
