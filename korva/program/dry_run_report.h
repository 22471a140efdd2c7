// The report of a dry run: the net changes of its overlay, the file database
// records they touch, the commands it would have started and the activity
// log lines it would have written.
#pragma once

#include <string>
#include <vector>

#include "platform/overlay_file_system.h"

namespace korva::program {

// A command that the dry run did not start.
struct ListedCommand {
  std::string directory;  // current directory (DOS name) it would start in
  std::string program;
  std::vector<std::string> arguments;
};

// The record changes of one header file as lines ("marked FOO.ZIP", ...);
// header lines are left out.  `before` and `after` are the header file as
// it was and as the run left it, read from their start (null: no file).
[[nodiscard]] std::vector<std::string> describeHeaderChanges(platform::File* before, platform::File* after);

// The report's lines.  `logPath` is the configured activity log (empty
// when the configuration could not be read).
[[nodiscard]] std::vector<std::string> dryRunReport(platform::OverlayFileSystem& overlay,
                                                    const std::vector<ListedCommand>& commands,
                                                    const std::string& logPath);

}  // namespace korva::program
