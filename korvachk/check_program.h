// The command line of korvachk: CONFIG [--repair] [AREA...].  Exit codes: 0
// when the board is sound, 1 when something was found, 2 when the check
// could not be made (and for a usage error).
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace korva::check {

inline constexpr int kSound = 0;
inline constexpr int kFindings = 1;
inline constexpr int kCouldNotCheck = 2;

[[nodiscard]] int runCheckProgram(platform::Platform& platform, const std::vector<std::string>& words);

}  // namespace korva::check
