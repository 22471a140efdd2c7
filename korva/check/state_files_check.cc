#include "korva/check/state_files_check.h"

#include "common/path_text.h"
#include "korva/radata/user_record.h"
#include "korva/run/korva_dat.h"

namespace korva::check {

namespace {

constexpr std::uint64_t kMessageStatisticsSize = 2102;  // KORVA.MSG
constexpr std::uint64_t kPathListRecordSize = 256;      // KORVA.SCN, KORVA.CMT, KORVA.ALM
constexpr std::uint64_t kLogMarkRecordSize = 21;        // KORVA.LGM

void checkRecords(platform::FileSystem& files, const std::string& path, std::uint64_t recordSize,
                  CheckReport& report) {
  auto entry = files.stat(path);
  if (!entry) return;
  if (entry->size % recordSize)
    report.finding(path + " ends in a partial record (" + std::to_string(entry->size) +
                   " bytes, records of " + std::to_string(recordSize) + ")");
}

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

}  // namespace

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
  checkDirectorySetting(files, "temporary directory", configuration.tempDirectory.text(), report);
  checkDirectorySetting(files, "user file backup directory", configuration.userFileBackupPath.text(), report);
  // RemoteAccess writes its log anew after ARCLOG archived and deleted it: only
  // a log whose directory is missing is a wrong setting.
  const std::string raLog = configuration.raLogFile.text();
  if (!raLog.empty() && !files.exists(raLog)) {
    auto directory = files.stat(withoutBackslash(directoryPart(raLog)));
    if (directory && (directory->attributes & platform::attr::kDirectory))
      report.note("RemoteAccess log " + raLog + " does not exist yet");
    else
      report.finding("Configuration: RemoteAccess log " + raLog + " does not exist");
  }
}

}  // namespace korva::check
