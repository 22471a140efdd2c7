// korva --dry-run: the run the same command line would make, over an overlay
// of the file system, with outside programs listed instead of started.  At
// the end it shows what the run would have changed and the activity log
// lines it would have written; nothing on disk changes.
#pragma once

#include <string>
#include <vector>

#include "korva/program/dispatch.h"
#include "platform/platform.h"

namespace korva::program {

// words are the command line behind "--dry-run" (configuration path and
// keywords).  Returns the exit code the run would give.
[[nodiscard]] int runDryRun(platform::Platform& host, const TaskSet& tasks, std::vector<std::string> words);

}  // namespace korva::program
