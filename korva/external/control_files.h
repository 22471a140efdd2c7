// The maintenance control files daily.ctl, weekly.ctl and monthly.ctl in
// the system directory: one command a line, each run in the directory its
// line names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "encoding/stamp.h"

namespace korva::run {
struct RunContext;
}

namespace korva::external {

// One command line of a control file.
struct ControlLine {
  std::string directory;  // without a trailing backslash (unless a root); empty: stay
  std::string command;    // as the sysop wrote it
};

// A line after its leading blanks are removed: nothing for a comment (a
// line holding a ";" anywhere); otherwise the directory before the first
// blank and the command after it (without its leading blanks).  A line
// without a blank is both directory and command.
[[nodiscard]] std::optional<ControlLine> parseControlLine(std::string_view line);

// "DAILY" for "C:\RA\KORVA\daily.ctl": the file name without its
// extension, in capitals, at most 8 characters.
[[nodiscard]] std::string controlFileTag(std::string_view path);

// Which lists the scheduled maintenance tries on a day: daily always,
// weekly on a Sunday, monthly on the first of the month (each still under
// its flag and the existence of its file).
struct MaintenanceDays {
  bool weekly = false;
  bool monthly = false;
};
[[nodiscard]] MaintenanceDays maintenanceDaysOf(const DateTime& today);

}  // namespace korva::external
