// Virus scanning of archives (SCANA, SCANB): each archive not yet on the
// scan list is unpacked into a private directory (archivers.h), archives
// found in it are unpacked there too (one level deep), and the configured
// scanner runs over every file of the directory through the runner; its
// exit code is judged here (scan_verdict.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korva/outside/scan_list.h"

namespace korva::run {
struct RunContext;
}

namespace korva::external {

enum class ScanResult {
  kClean,       // recorded on the scan list
  kAlarm,       // the alarm was raised; recorded on the scan list
  kNotScanned,  // "! " + tag + " " + archive + " could not be scanned"; not recorded
};

// Scans one archive (a DOS path) with the tag "(SCANA)" or "(SCANB)".  A
// failed extraction of the archive itself (the archiver did not end with
// 0, or gave no file) logs "could not be scanned" and the scanner does not
// run.  Archives inside are found without regard to the letter case of
// their names (archivers on this host keep the stored case); one that
// cannot be unpacked is still scanned as a file.  A finished scan is
// recorded on `list`.
ScanResult scanArchive(run::RunContext& ctx, std::string_view archive, std::string_view tag, ScanList& list,
                       unsigned& scanned);

// The uploaded file's path of a RemoteAccess log line that contains
// "Upload [": the text after that mark, after the next "]" and the one
// character behind it, without leading and trailing blanks.  Nothing for a
// line without the mark.
[[nodiscard]] std::optional<std::string> uploadPathOf(std::string_view line);

}  // namespace korva::external
