/*
 * Prints a DosError as a single line on the console and turns its code into an exit code.
 */
#include "platform/runtime_error.h"

#include <string>

namespace korva::platform {

int runtimeErrorExitCode(const DosError& error) {
  const int code = error.code();
  // Code 0 gives 255 as well, so the result never reads as success.
  return code >= 1 && code <= 255 ? code : 255;
}

int endWithRuntimeError(Console& console, const DosError& error) {
  if (console.cursorColumn() != 1) console.newLine();
  const ErrorLines errors(console);
  console.setColour(0x07);
  console.write("Runtime error " + std::to_string(error.code()) + " at " + error.address() + ".");
  console.newLine();
  return runtimeErrorExitCode(error);
}

}  // namespace korva::platform
