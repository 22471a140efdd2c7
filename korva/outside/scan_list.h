// The scan list, systemPath + "KORVA.SCN": the archives whose scan has
// finished (clean or with an alarm), so that each is scanned once however
// often SCANA and SCANB run.  Records of 256 bytes, each a counted string of
// 255 holding an archive's full DOS path in capitals; no header; in the
// order of the scans.
//
// Beside them the list counts the nights on which an archive could not be
// scanned, in records of the same size whose text is "*" + nights + "," +
// the date of the last such night (YYYYMMDD) + "," + the path in capitals,
// for example "*2,19970105,C:\FILES\NEW\GAME.ZIP".  No path begins with
// "*", so a reader that knows only the path records never takes one for a
// finished scan.  A later failure on another date appends a record with
// the count raised; the last record of a path holds its count.  Pruning
// keeps, of each path whose file still exists and that has no finished
// scan, only its last such record.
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
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

  // Counts a night on which the archive could not be scanned: `date` is
  // the run's date as YYYYMMDD.  Returns the nights counted so far for the
  // path, this one included; a second failure on the same date counts
  // nothing more and writes nothing.  A write failure ends the run.
  unsigned recordFailure(run::RunContext& ctx, std::string_view path, std::uint32_t date);
  // The nights counted for the path (0: none since its last finished scan).
  [[nodiscard]] unsigned failedNights(std::string_view path) const;

 private:
  struct Failures {
    unsigned nights = 0;
    std::uint32_t lastDate = 0;
  };
  void append(run::RunContext& ctx, const std::string& text);

  std::unordered_set<std::string> paths_;
  std::unordered_map<std::string, Failures> failures_;
};

// A record's text as a night-count record: its nights, last date and path;
// nothing for a path record.
struct FailureRecord {
  unsigned nights = 0;
  std::uint32_t lastDate = 0;
  std::string path;
};
[[nodiscard]] std::optional<FailureRecord> parseFailureRecord(std::string_view text);
[[nodiscard]] std::string failureRecordText(const FailureRecord& record);

// The names in capitals of the normal and archive files of directories,
// each directory read once: what pruneScanList looks records up in.  SCANA
// hands over the listings of its areas so that they are not read a second
// time.
class DirectoryListings {
 public:
  using Names = std::unordered_set<std::string>;
  // Keeps the listing of a directory (with its trailing backslash) as
  // scannableFiles found it.
  void keep(std::string directory, Names upperNames);
  // True when the file exists (a DOS path); directories not kept yet are
  // searched once.
  [[nodiscard]] bool exists(run::RunContext& ctx, std::string_view path);

 private:
  std::unordered_map<std::string, Names> listings_;
};

// The files of a directory (a DOS path with its trailing backslash) that a
// search for normal and archive files finds: regular files (also through a
// link) with 8.3 names, in the order of their names in capitals; one read
// of the directory, no look at each file.  Nothing when the directory
// cannot be read.
[[nodiscard]] std::vector<std::string> scannableFiles(run::RunContext& ctx, std::string_view directory);

// Keeps only the records whose files still exist.  The kept records are
// written to systemPath + "korscan.tmp", which is renamed over KORVA.SCN,
// so the list is never half-written; when every record is kept the list is
// left as it is.  Records that cannot be read (a torn end) are dropped.  A
// missing list does nothing.
void pruneScanList(run::RunContext& ctx);
void pruneScanList(run::RunContext& ctx, DirectoryListings& listings);

}  // namespace korva::external
