// One whole run of korva: start-up, dispatch of the given task set and
// end, with the run-time error report around it.  Tests call it in-process
// with substitute platforms.
#pragma once

#include <string>
#include <vector>

#include "korva/program/dispatch.h"
#include "platform/platform.h"

namespace korva::program {

// `words` are the command-line words behind the program name; `tasks` are
// the tasks their keywords name (korva's own: tasks::korvaTasks()).  The
// options (command_line.h) count wherever they stand; an unknown "--" word
// runs nothing.  Returns the process exit code (command_line.h: 0 done, 1
// refused start-up or virus alarm, 2 usage error, 3 run-time error).
[[nodiscard]] int runKorva(platform::Platform& platform, const TaskSet& tasks,
                           std::vector<std::string> words);

}  // namespace korva::program
