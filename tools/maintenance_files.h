// The sysop's files of the scheduled maintenance on a generated board
// (BoardPlan::maintenanceFiles): daily.ctl, weekly.ctl and monthly.ctl with
// harmless commands, MENSCR.CTL with two groups and their candidate files,
// and the log files of log slots 3 to 5.
#pragma once

#include <string>
#include <vector>

#include "tools/board_generator.h"

namespace korva::fixture {

// Log slots 3 to 5 of the configuration: path, prefix, archive directory.
struct ExtraLogSlot {
  const char* path;
  const char* prefix;
  const char* directory;
};
inline constexpr ExtraLogSlot kExtraLogSlots[] = {
    {"C:\\FD\\SQUISH.LOG", "SQ", "C:\\FD\\FDLOGS\\"},
    {"C:\\FD\\TOSS.LOG", "TO", "C:\\FD\\FDLOGS\\"},
    {"C:\\RA\\NODE2.LOG", "N2", "C:\\RA\\RALOGS\\"},
};

// Writes the files; returns their DOS paths (for the stamps of the board).
std::vector<std::string> writeMaintenanceFiles(const GeneratedBoard& board);

}  // namespace korva::fixture
