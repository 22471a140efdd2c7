// KORVA_CHILD_TIMEOUT: the time limit in seconds for each outside program
// (0 = none).  Start-up refuses a value that is no such number; the runner
// reads the same setting.
#pragma once

#include <optional>
#include <string_view>

namespace korva::run {

inline constexpr std::string_view kChildTimeoutVariable = "KORVA_CHILD_TIMEOUT";

// The seconds a value gives: decimal digits that fit an int, blanks around
// them allowed; nothing for any other text (a sign, letters, empty).
[[nodiscard]] std::optional<int> parseChildTimeout(std::string_view value);

}  // namespace korva::run
