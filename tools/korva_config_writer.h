// The korva configuration of a generated board: a new configuration with its
// paths pointed into the board, the requested tasks enabled and area maps
// sized for the board's file areas (every area included in every task).
#pragma once

#include <string_view>

#include "tools/board_generator.h"

namespace korva::fixture {

// Whether --enable can switch the task on: it has a configuration flag
// (KILLHEAD and RESTORE run only when named on the command line).
[[nodiscard]] bool canEnableTask(std::string_view keyword);

// Writes board.korvaConfig.  Throws std::runtime_error when a task keyword
// is unknown or the file cannot be written.
void writeKorvaConfiguration(const GeneratedBoard& board, const BoardPlan& spec);

}  // namespace korva::fixture
