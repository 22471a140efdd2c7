// korvagen's command line: the board it asks for, or the text to show
// instead.  Parsing prints nothing; korvagen's main shows what it gives.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "encoding/stamp.h"
#include "tools/board_generator.h"

namespace korva::fixture {

extern const std::string_view kGeneratorUsage;
extern const std::string_view kGeneratorVersion;

struct BoardRequest {
  BoardPlan plan;
  std::string directory;  // the host directory that stands for C:
  bool quiet = false;     // print nothing but errors
  bool replace = false;   // write into a directory that already holds files
};

struct GeneratorCommand {
  enum class Action { kWriteBoard, kShowUsage, kShowVersion, kRefuse };
  Action action = Action::kWriteBoard;
  BoardRequest request;  // kWriteBoard
  std::string error;     // kRefuse: what is wrong with the command line
};

// The words after the program name; `today` is the board's today unless
// --today names another.
[[nodiscard]] GeneratorCommand parseGeneratorCommand(std::span<const std::string_view> args, DateTime today);

}  // namespace korva::fixture
