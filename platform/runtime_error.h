// How the editor and the converter end on an unexpected I/O failure: as a
// program of the DOS run-time library ends on a run-time error, with the one
// line "Runtime error N at XXXX:XXXX." (light grey, a line of its own) and
// the error number as the process exit code, which a calling script can
// test.  korva ends through its own report instead (KORVA.ERR, exit code 0).
#pragma once

#include "platform/console.h"
#include "platform/dos_error.h"

namespace korva::platform {

// The exit code for a run-time error: its number, or 255 for one outside
// 1..255.
[[nodiscard]] int runtimeErrorExitCode(const DosError& error);

// Writes the line (after ending a line that holds text) and returns
// runtimeErrorExitCode(error).
[[nodiscard]] int endWithRuntimeError(Console& console, const DosError& error);

}  // namespace korva::platform
