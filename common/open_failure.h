// Why a file could not be opened, in words a sysop can act on: the file by
// its DOS path and its host path, and the likely cause (a drive that no
// KORVA_DRIVE_x maps, a missing directory, missing rights).
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/system.h"

namespace korva {

// "C:\RA\KORVA\KORVA.CFG (/srv/bbs/c/RA/KORVA/KORVA.CFG): not found" and
// the like, for `path` (a DOS path or a host path) that failed with
// `dosCode`.
[[nodiscard]] std::string openFailureText(platform::FileSystem& fs, platform::Environment& env,
                                          std::string_view path, int dosCode);

// "C:\RA\KORVA\KORVA.CFG (/srv/bbs/c/RA/KORVA/KORVA.CFG)": the file by both
// its names, or by the one it has.
[[nodiscard]] std::string bothNames(platform::FileSystem& fs, std::string_view path);

}  // namespace korva
