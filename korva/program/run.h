// One whole run of korva: start-up, dispatch and end, with the run-time
// error report around it.  Tests call it in-process with substitute
// platforms.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace korva::program {

// `words` are the command-line words behind the program name.  Returns the
// process exit code.
[[nodiscard]] int runKorva(platform::Platform& platform, std::vector<std::string> words);

}  // namespace korva::program
