// korvachk's checks of a board: the file database of every valid area, the
// Hudson message base, the user file, the configuration and korva's own
// state files.  With repair, what can be mended without losing data is
// mended through the same safe paths the tasks use (a rebuild through
// AreaRebuild, the message base's index files cut back to their common
// count, the message counters recomputed, temporaries of dead copies
// removed); no record, description or message is ever deleted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "korva/check/check_report.h"
#include "platform/file_system.h"

namespace korva::check {

struct CheckOptions {
  std::string configurationPath;
  std::string raDirectory;      // RemoteAccess's system directory, ends in "\"
  std::vector<unsigned> areas;  // the areas to check; empty: every area
  bool repair = false;
  // Asked between the areas and the other checks: true ends the check there
  // (a repair in progress is finished first), with the report so far and
  // stopped() set.
  std::function<bool()> stopRequested;
};

// Runs every check.  A configuration, CONFIG.RA or FILES.RA that cannot be
// read makes the report's couldNotCheck() true.
[[nodiscard]] CheckReport checkBoard(platform::FileSystem& files, const CheckOptions& options);

}  // namespace korva::check
