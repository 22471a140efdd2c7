// A task as its subsystem offers it to the program: the keyword that names
// it and the procedure that runs it (handed its keyword).  Each subsystem
// lists its rows in its task_rows.h; the program's one task table puts them
// in order and gives them their places in configured mode.
#pragma once

#include <string_view>

namespace korva::run {
struct RunContext;

struct TaskRow {
  std::string_view keyword;
  void (*run)(RunContext& ctx, std::string_view keyword);
};

}  // namespace korva::run
