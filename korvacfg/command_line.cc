/*
 * Sorts the arguments of korvacfg into flags, one problem text and plain words, tests file names
 * and supplies the help and version texts. Parsing neither prints nor stops early, so the caller
 * decides what a mix of flags, problem and words leads to.
 */
#include "korvacfg/command_line.h"

namespace korva::editor {

// An empty argument passes as a word, a lone "-" as an unknown option. Of several unknown options
// the first is kept.
EditorCommandLine parseEditorCommandLine(std::span<const std::string> args) {
  EditorCommandLine line;
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version" || arg == "-V") {
      line.version = true;
    } else if (!arg.empty() && arg.front() == '-') {
      if (line.problem.empty()) line.problem = "unknown option " + arg;
    } else {
      line.words.push_back(arg);
    }
  }
  return line;
}

bool isPlausibleFileName(std::string_view name) {
  if (name.empty() || name.front() == '-') return false;
  const char last = name.back();
  if (last == '\\' || last == '/' || last == ':' || last == '.') return false;
  // Compared as unsigned, bytes from 0x80 up pass; as signed chars they would be negative and fall
  // below 0x20.
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

std::vector<std::string> editorHelpText() {
  return {
      "Usage: korvacfg CONFIG",
      "       korvacfg --help | --version",
      "",
      "Edits korva's configuration file in a full-screen editor (a terminal of at",
      "least 80 columns and 25 lines).  A missing file is created with the defaults",
      "when you answer Y or Enter to \"Create?\".  The file is changed only when you",
      "save (Quit, Save): then the edited working copy CONFIG with the extension .$$$",
      "replaces it.  RA names the directory of FILES.RA (else the current directory).",
      "",
      "Exit codes: 0 saved or quit, 1 refused (file not created, cannot be opened,",
      "FILES.RA missing, no usable terminal), 2 usage error, other: the number of the",
      "run-time error that a failed file operation ended it with.",
  };
}

std::string editorVersionText() { return "korvacfg 2.10"; }

}  // namespace korva::editor
