// The command line of korvacfg: the configuration file and the options,
// which count wherever they stand.  Kept apart from the console phase, so
// that an option only ever changes what this one function returns.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace korva::editor {

// The process exit codes of korvacfg.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsageError = 2;

struct EditorCommandLine {
  bool help = false;     // --help, -h
  bool version = false;  // --version, -V
  // A usage error, in words ("unknown option --x"); empty when there is none.
  std::string problem;
  // The words that are no option: the first is the configuration file, the
  // others are ignored.
  std::vector<std::string> words;
};

[[nodiscard]] EditorCommandLine parseEditorCommandLine(std::span<const std::string> args);

// Whether a name can be a configuration file that the editor may create:
// not empty, no option ("-x"), no directory ("C:\RA\"), no control
// characters.
[[nodiscard]] bool isPlausibleFileName(std::string_view name);

// The lines of --help.
[[nodiscard]] std::vector<std::string> editorHelpText();
[[nodiscard]] std::string editorVersionText();

}  // namespace korva::editor
