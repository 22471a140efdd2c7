// The two help pages of "korva ?" and the Linux-style --help and
// --version texts.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korva/program/dispatch.h"

namespace korva::program {

using run::RunContext;

// The 20 lines of each help page.
[[nodiscard]] std::span<const std::string_view> helpPageOne();
[[nodiscard]] std::span<const std::string_view> helpPageTwo();

// Shows both pages with the banner, waiting for a key between them.
void showHelpPages(RunContext& ctx);

// Usage text for --help: the command line, every task keyword of the
// run's tasks, the environment and the exit codes.
[[nodiscard]] std::vector<std::string> usageText(std::span<const TaskEntry> tasks);
[[nodiscard]] std::string versionText();

}  // namespace korva::program
