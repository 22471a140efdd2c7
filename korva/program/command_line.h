// korva's own options, recognised wherever they stand among the words; the
// other words are the configuration path and the task keywords, in their
// order.
#pragma once

#include <string>
#include <vector>

namespace korva::program {

// The process exit codes of korva.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;  // a refused start-up, or a virus alarm during the run
inline constexpr int kExitUsageError = 2;
inline constexpr int kExitRuntimeError = 3;

struct CommandLine {
  bool dryRun = false;
  bool help = false;
  bool version = false;
  // The first word that begins with "--" and is no option (a usage error).
  std::string unknownOption;
  std::vector<std::string> words;
};

[[nodiscard]] CommandLine parseCommandLine(std::vector<std::string> words);

}  // namespace korva::program
