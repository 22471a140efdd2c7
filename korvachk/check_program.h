// The command line of korvachk: CONFIG [--repair] [AREA...], the options
// (--repair, --help, --version) wherever they stand.  Exit codes: 0 when
// the board is sound, 1 when something was found, 2 when the check could
// not be made and for a usage error (an unknown "--" word, no
// configuration, an area that is no number; said on standard error).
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
