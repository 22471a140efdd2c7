/*
 * Compares what is on the disk with what the record layouts and the configuration call for, and
 * puts each difference into the report; nothing on the disk is changed. The helpers judge by
 * sizes, attributes and names alone, so the content of a file plays no part. A state file that is
 * absent passes silently, while a configured directory that is absent is a finding. The report
 * receives its lines in the order in which checkStateFiles calls the helpers.
 */
#include "korva/check/state_files_check.h"

#include <algorithm>
#include <set>
#include <vector>

#include "common/path_text.h"
#include "korva/radata/user_record.h"
#include "korva/run/archiver_table.h"
#include "korva/run/korva_dat.h"
#include "platform/dos_path.h"

namespace korva::check {

namespace {

constexpr std::uint64_t kMessageStatisticsSize = 2102;  // KORVA.MSG
constexpr std::uint64_t kPathListRecordSize = 256;      // KORVA.SCN, KORVA.CMT, KORVA.ALM
constexpr std::uint64_t kLogMarkRecordSize = 21;        // KORVA.LGM

// An absent or empty file passes, since 0 leaves no remainder. A KORVA.LGM of 50 bytes is
// reported: 50 % 21 leaves 8, two whole records and a torn third. recordSize must not be 0, as it
// is the divisor.
void checkRecords(platform::FileSystem& files, const std::string& path, std::uint64_t recordSize,
                  CheckReport& report) {
  auto entry = files.stat(path);
  if (!entry) return;
  if (entry->size % recordSize)
    report.finding(path + " ends in a partial record (" + std::to_string(entry->size) +
                   " bytes, records of " + std::to_string(recordSize) + ")");
}

// For files with one fixed layout. Unlike checkRecords, it reports an empty file, and also one
// that is a multiple of the size.
void checkSize(platform::FileSystem& files, const std::string& path, std::uint64_t size,
               CheckReport& report) {
  auto entry = files.stat(path);
  if (!entry) return;
  if (entry->size != size)
    report.finding(path + " holds " + std::to_string(entry->size) + " bytes, its layout " +
                   std::to_string(size));
}

void checkDirectorySetting(platform::FileSystem& files, std::string_view what, const std::string& value,
                           CheckReport& report) {
  if (value.empty()) return;
  auto entry = files.stat(withoutBackslash(value));
  const bool isRoot = value.size() <= 3 && value.size() >= 2 && value[1] == ':';
  if (isRoot) return;
  if (!entry || !(entry->attributes & platform::attr::kDirectory))
    report.finding("Configuration: " + std::string(what) + " " + value + " does not exist");
}

// The private directories that archives are unpacked into ("K" + 7
// digits in the work directory) live only while one archive is handled: one
// that is still there belongs to a run that ended early (or to a run going
// on at this moment).
void checkWorkDirectory(platform::FileSystem& files, const std::string& work, CheckReport& report) {
  if (work.empty()) return;
  auto names = files.listNames(withoutBackslash(work));
  if (!names) return;
  std::vector<std::string> left;
  for (const platform::HostName& name : names.value()) {
    const std::string& n = name.name;
    // K0012345 goes on to the digit test, while K123 fails on its length. KORVA123 has the right
    // length but falls out at the O in the next test.
    if (name.isFile || n.size() != 8 || n[0] != 'K') continue;
    if (std::all_of(n.begin() + 1, n.end(), [](char c) { return c >= '0' && c <= '9'; })) left.push_back(n);
  }
  // Sorted so that the report does not depend on the order in which the file system lists names.
  std::sort(left.begin(), left.end());
  for (const std::string& n : left)
    report.finding("Work directory: " + work + n + " of a run that ended early is left over");
}

// The archives that ARCLOG and BACKUP write: one of 0 bytes holds nothing
// any archiver can read, what a run leaves that ended while it wrote one.
void checkArchiveDirectories(platform::FileSystem& files, const ConfigurationRecord& configuration,
                             CheckReport& report) {
  std::set<std::string> directories;
  for (const LogfileSlot& slot : configuration.logfiles)
    if (!slot.directory.empty()) directories.insert(platform::dosUpper(withBackslash(slot.directory.text())));
  if (!configuration.userFileBackupPath.empty())
    directories.insert(platform::dosUpper(withBackslash(configuration.userFileBackupPath.text())));
  for (const std::string& directory : directories) {
    auto found = files.find(directory + "*.*", platform::attr::kReadOnly | platform::attr::kArchive);
    if (!found) continue;
    for (const platform::DirEntry& entry : *found) {
      const std::string name = platform::dosUpper(entry.name);
      const auto dot = name.rfind('.');
      // The test for a missing dot must stand before substr, which throws when it is given npos.
      // The extension is passed on with its dot, as in .ZIP.
      if (entry.size != 0 || dot == std::string::npos || !run::isArchiveName(name.substr(dot))) continue;
      report.finding("Archive " + directory + entry.name + " is empty: a run ended while writing it");
    }
  }
}

}  // namespace

// The file name is appended to messageBase as it stands, so it has to end in a backslash; the
// configured paths get theirs here.
void checkStateFiles(platform::FileSystem& files, const ConfigurationRecord& configuration,
                     const std::string& messageBase, CheckReport& report) {
  checkRecords(files, messageBase + "USERS.BBS", radata::UserRecord::kSize, report);
  checkSize(files, "KORVA.DAT", run::KorvaDatRecord::kSize, report);
  checkRecords(files, "KORVA.LGM", kLogMarkRecordSize, report);
  const std::string system = withBackslash(configuration.systemPath.text());
  checkSize(files, system + "KORVA.MSG", kMessageStatisticsSize, report);
  checkRecords(files, system + "KORVA.SCN", kPathListRecordSize, report);
  checkRecords(files, system + "KORVA.CMT", kPathListRecordSize, report);
  checkRecords(files, system + "KORVA.ALM", kPathListRecordSize, report);

  checkDirectorySetting(files, "system directory", configuration.systemPath.text(), report);
  checkDirectorySetting(files, "work directory", configuration.workDirectory.text(), report);
  checkWorkDirectory(files, withBackslash(configuration.workDirectory.text()), report);
  checkArchiveDirectories(files, configuration, report);
  checkDirectorySetting(files, "temporary directory", configuration.tempDirectory.text(), report);
  checkDirectorySetting(files, "user file backup directory", configuration.userFileBackupPath.text(), report);
  // RemoteAccess writes its log anew after ARCLOG archived and deleted it: only
  // a log whose directory is missing is a wrong setting.
  const std::string raLog = configuration.raLogFile.text();
  // An empty setting means there is no log to look for. For a missing C:\RA\RA.LOG the directory
  // C:\RA decides: if it is there, the report gets a note, otherwise a finding.
  if (!raLog.empty() && !files.exists(raLog)) {
    auto directory = files.stat(withoutBackslash(directoryPart(raLog)));
    if (directory && (directory->attributes & platform::attr::kDirectory))
      report.note("RemoteAccess log " + raLog + " does not exist yet");
    else
      report.finding("Configuration: RemoteAccess log " + raLog + " does not exist");
  }
}

}  // namespace korva::check
