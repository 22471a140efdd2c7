// The start-up checks of a korva run, in the order the run calls them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korva::run {
struct RunContext;
}

namespace korva::program {

using run::RunContext;

// What a start-up step decided: the run goes on, or it is refused and ends
// with exitCode (the step has shown its messages).
struct StartupStep {
  bool proceed = true;
  int exitCode = 0;

  [[nodiscard]] static StartupStep goOn() { return {}; }
  [[nodiscard]] static StartupStep refuse(int exitCode) { return {false, exitCode}; }
};

// RA and COMSPEC.  COMSPEC unset means /bin/sh; set, it must name a file.
[[nodiscard]] StartupStep readEnvironment(RunContext& ctx);

// Loads the configuration named by word 1 and builds the archiver table.
[[nodiscard]] StartupStep loadConfigurationFile(RunContext& ctx, std::string_view path);

// CONFIG.RA, FILES.RA (areaCount and the valid-area list) and MESSAGES.RA.
[[nodiscard]] StartupStep readRemoteAccessFiles(RunContext& ctx);

// Logs a warning for the virus scanner and each archiver program that is
// found neither under its own name nor in a directory of PATH.
void warnMissingPrograms(RunContext& ctx);

// workDirectory falls back to systemPath when it is no valid directory.
void validateWorkDirectory(RunContext& ctx);

// The system path and the bulletin and other paths with their fall-backs.
// An invalid system path is logged, the activity log closed and the run
// refused.
[[nodiscard]] StartupStep validatePaths(RunContext& ctx);

// The directories of a PATH value: split at ";" (DOS form) or, for a host
// value without ";", at ":".
[[nodiscard]] std::vector<std::string> pathDirectories(std::string_view value);

}  // namespace korva::program
