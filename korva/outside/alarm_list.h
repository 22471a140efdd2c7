// The alarm list, systemPath + "KORVA.ALM": the archives in which the virus
// scanner raised an alarm.  Records of 256 bytes, each a counted string of
// 255 holding an archive's full DOS path in capitals, as in KORVA.SCN; no
// header; in the order of the alarms.
//
// An archive on the list is left as it is by the tasks that would change it
// (REARC, COMMENT): repacked or stamped, it would lose the state the sysop
// is to look at, and a repacked one would be scanned and reported again
// under its new name.  The sysop acts by deleting, moving or replacing the
// archive (its record is then dropped as soon as the file is gone) or by
// deleting KORVA.ALM.  The list is always replaced whole.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace korva::run {
struct RunContext;
}

namespace korva::external {

class AlarmList {
 public:
  // Reads KORVA.ALM (a missing file is an empty list; a torn last record is
  // passed over).  Records whose archives no longer exist are dropped, and
  // the list is written back without them.  A read or write failure ends
  // the run (DosError).
  [[nodiscard]] static AlarmList load(run::RunContext& ctx);

  // True when the path, in capitals, is on the list.
  [[nodiscard]] bool contains(std::string_view path) const;
  [[nodiscard]] std::size_t size() const { return paths_.size(); }

 private:
  std::set<std::string> paths_;
};

// Puts the archive (a DOS path) on the list; a path already there is not
// written again.  A write failure ends the run (DosError).
void recordAlarm(run::RunContext& ctx, std::string_view path);

}  // namespace korva::external
