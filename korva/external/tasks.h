// The tasks of the outside-programs subsystem that the task table calls.
#pragma once

#include <string_view>

namespace korva::run {
struct RunContext;
}

namespace korva::external {
using run::RunContext;

// SWITCH: copies a randomly chosen candidate of each group of MENSCR.CTL
// over the group's target.
void switchMenus(RunContext& ctx);

}  // namespace korva::external
