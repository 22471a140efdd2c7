// The scan list, systemPath + "KORVA.SCN": the archives whose scan has
// finished (clean or with an alarm), so that each is scanned once however
// often SCANA and SCANB run.  Records of 256 bytes, each a counted string of
// 255 holding an archive's full DOS path in capitals; no header; in the
// order of the scans.
//
// An archive is recorded only after its scan ended, so one whose scan broke
// off (a signal, the time limit, an archive that could not be unpacked) is
// tried again at the next run.  The list is read once per task into a set;
// new records are appended one at a time, each on disk before the next scan
// begins; a torn record at the end (a run that died in a write) is
// overwritten by the next append and never read as a path.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "encoding/counted_string.h"

namespace korva::run {
struct RunContext;
}

namespace korva::external {

inline constexpr std::size_t kScanRecordSize = 256;
using ScanRecord = CountedString<255>;

class ScanList {
 public:
  // Reads KORVA.SCN (a missing or empty file is an empty list).  A read
  // failure other than a missing file ends the run (DosError).
  [[nodiscard]] static ScanList load(run::RunContext& ctx);

  // checkScanList: true when the path, in capitals, is on the list.
  [[nodiscard]] bool contains(std::string_view path) const;
  // Appends the path in capitals as a new record (created with the file
  // when there is none).  A path already on the list is not written again.
  // A write failure ends the run (DosError).
  void record(run::RunContext& ctx, std::string_view path);

  [[nodiscard]] std::size_t size() const { return paths_.size(); }

 private:
  std::set<std::string> paths_;
};

// The names in capitals of the normal and archive files of directories,
// each directory searched once: what pruneScanList looks records up in.
// SCANA hands over the listings of its areas so that they are not read a
// second time.
class DirectoryListings {
 public:
  // Keeps the listing of a directory (with its trailing backslash) as a
  // search found it.
  void keep(std::string directory, std::set<std::string> upperNames);
  // True when the file exists (a DOS path); directories not kept yet are
  // searched once.
  [[nodiscard]] bool exists(run::RunContext& ctx, std::string_view path);

 private:
  std::map<std::string, std::set<std::string>> listings_;
};

// Keeps only the records whose files still exist.  The kept records are
// written to systemPath + "korscan.tmp", which is renamed over KORVA.SCN,
// so the list is never half-written; when every record is kept the list is
// left as it is.  Records that cannot be read (a torn end) are dropped.  A
// missing list does nothing.
void pruneScanList(run::RunContext& ctx);
void pruneScanList(run::RunContext& ctx, DirectoryListings& listings);

}  // namespace korva::external
