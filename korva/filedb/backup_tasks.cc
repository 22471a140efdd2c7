// BAK and RESTORE: the three files of an area copied to and from their .BAK
// copies beside them.  An area's copies are replaced only as a set: each is
// first copied whole under a work name (.BK$) and forced to the disk; then
// the mark HDR\FDB<n>.BKJ is made, and only then are the three renamed over
// the backups, the mark removed last.  A run that dies while the mark exists
// has its renames finished at the next start (recoverInterruptedBackups), so
// a backup set is never of two generations.  RESTORE puts the live files in
// place through the rebuild switch, so a run that dies half-way leaves the
// area wholly as it was or wholly restored.
#include <array>
#include <memory>
#include <optional>

#include "common/configuration.h"
#include "common/keyword_catalogue.h"
#include "korva/filedb/area_backups.h"
#include "korva/filedb/task_support.h"
#include "korva/filedb/tasks.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "korva/radata/record_stream.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"

namespace korva::filedb {
namespace {

using radata::FdbFile;

constexpr FdbFile kKinds[] = {FdbFile::kHeader, FdbFile::kIndex, FdbFile::kText};
constexpr std::string_view kBackup = ".BAK";
constexpr std::string_view kBackupWork = ".BK$";
constexpr std::string_view kBackupMark = ".BKJ";

void syncDirectories(const radata::FileDatabaseSite& site) {
  for (FdbFile kind : kKinds)
    site.files.syncDirectory(radata::fdbDirectory(site.fileBasePath, kind))
        .orThrow("filedb/backup_tasks:sync-in-sync-directories");
}

// Copies the three live files to their work names, then forces the three
// to the disk (so that the disk writes one copy while the next is made).
// False (after its log line, with the work files removed) when a live file
// cannot be read.
bool copyToWorkFiles(const radata::FileDatabaseSite& site, unsigned n, const std::array<std::string, 3>& work,
                     const LogSink& log) {
  auto& files = site.files;
  std::array<std::unique_ptr<platform::File>, 3> copies;
  for (std::size_t k = 0; k < 3; ++k) {
    copies[k] = files.create(work[k], radata::kSharedReadWrite).orThrow("filedb/backup_tasks:create");
    auto source = files.open(site.liveName(kKinds[k], n), radata::kSharedReadWrite);
    const std::uint16_t code = source ? 0 : source.code();
    if (code != 0) {
      for (auto& copy : copies) copy.reset();
      for (std::size_t j = 0; j <= k; ++j) (void)files.remove(work[j]);
      log("! (BAK) Area #" + std::to_string(n) + ": " + site.liveName(kKinds[k], n) +
          " could not be read - Error code " + std::to_string(code) + ", earlier backup kept");
      return false;
    }
    (void)copies[k]->copyAll(*source.value(), "filedb/backup_tasks:copy");
  }
  for (auto& copy : copies) {
    copy->flush().orThrow("filedb/backup_tasks:flush");
    copy->close().orThrow("filedb/backup_tasks:close");
  }
  return true;
}

// Whether the three backups of area n make a whole area: whole records,
// one index record per header record, and every description offset of the
// header backup inside the description backup.  Unreadable backups count
// as damaged.
bool backupIsWhole(const radata::FileDatabaseSite& site, unsigned n) {
  auto& files = site.files;
  std::array<std::uint64_t, 3> sizes{};
  for (std::size_t k = 0; k < 3; ++k) {
    auto entry = files.stat(site.fileName(kKinds[k], n, kBackup));
    if (!entry) return false;
    sizes[k] = entry->size;
  }
  constexpr std::uint64_t kHeader = radata::FileHeaderRecord::kSize;
  constexpr std::uint64_t kIndex = radata::FileIndexRecord::kSize;
  if (sizes[0] % kHeader != 0 || sizes[1] % kIndex != 0 || sizes[0] / kHeader != sizes[1] / kIndex)
    return false;
  auto header = files.open(site.fileName(FdbFile::kHeader, n, kBackup), radata::kSharedReadWrite);
  if (!header) return false;
  radata::BlockReader reader(*header.value(), 1 << 20, "filedb/backup_tasks:read");
  // Only the description offsets are read: the check passes over every
  // record of the header backup.
  for (;;) {
    const auto record = reader.next(kHeader);
    if (record.size() < kHeader) return true;
    if (radata::FileHeaderRecord::descriptionOffsetOf(record.first<kHeader>()) >= sizes[2]) return false;
  }
}

}  // namespace

void backupAreaFiles(const radata::FileDatabaseSite& site, unsigned n, const LogSink& log) {
  auto& files = site.files;
  // Held, so that two copies never write the same work files.
  const auto hold = holdArea(site, n, keyword::kBak, log);
  if (!hold) return;
  std::array<std::string, 3> work;
  for (std::size_t k = 0; k < 3; ++k) work[k] = site.fileName(kKinds[k], n, kBackupWork);
  try {
    if (!copyToWorkFiles(site, n, work, log)) return;
  } catch (const platform::DosError& e) {
    // A full disk must not stay full: the partial copies go before the
    // error ends the run, and the earlier backups stay the set.
    for (const std::string& path : work) (void)files.remove(path);
    log("! (BAK) Area #" + std::to_string(n) + ": backup could not be written - Error code " +
        std::to_string(e.code()) + ", earlier backup kept");
    throw;
  }
  // The three copies are whole on the disk: from the mark on, the switch is
  // decided and a later start finishes it.
  syncDirectories(site);
  const std::string mark = site.fileName(FdbFile::kHeader, n, kBackupMark);
  files.create(mark, radata::kSharedReadWrite)
      .orThrow("filedb/backup_tasks:mark-in-backup-area-files-1")
      ->close()
      .orThrow("filedb/backup_tasks:mark-in-backup-area-files-2");
  files.syncDirectory(radata::fdbDirectory(site.fileBasePath, FdbFile::kHeader))
      .orThrow("filedb/backup_tasks:sync-in-backup-area-files");
  for (std::size_t k = 0; k < 3; ++k)
    files.rename(work[k], site.fileName(kKinds[k], n, kBackup)).orThrow("filedb/backup_tasks:rename");
  syncDirectories(site);
  files.remove(mark).orThrow("filedb/backup_tasks:mark-in-backup-area-files-3");
}

std::size_t recoverInterruptedBackups(platform::FileSystem& files, std::string_view fileBasePath,
                                      const LogSink& log) {
  const std::string directory = radata::fdbDirectory(fileBasePath, FdbFile::kHeader);
  auto marks = files.find(directory + "FDB*" + std::string(kBackupMark), platform::attr::kArchive);
  if (!marks) return 0;
  std::size_t handled = 0;
  for (const auto& entry : marks.value()) {
    // "FDB<n>.BKJ"
    const std::string name = entry.name;
    if (name.size() < 8) continue;
    const std::string digits = name.substr(3, name.size() - 7);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const auto n = static_cast<unsigned>(std::stoul(digits));
    for (FdbFile kind : kKinds) {
      const std::string work = radata::fdbFileName(fileBasePath, kind, n, kBackupWork);
      if (files.exists(work))
        files.rename(work, radata::fdbFileName(fileBasePath, kind, n, kBackup))
            .orThrow("filedb/backup_tasks:recover-in-recover-interrupted-backups-1");
    }
    for (FdbFile kind : kKinds)
      files.syncDirectory(radata::fdbDirectory(fileBasePath, kind))
          .orThrow("filedb/backup_tasks:recover-in-recover-interrupted-backups-2");
    files.remove(directory + name).orThrow("filedb/backup_tasks:recover-in-recover-interrupted-backups-3");
    log("! Area #" + std::to_string(n) + ": interrupted backup of the file database completed");
    ++handled;
  }
  return handled;
}

void restoreAreaFiles(const radata::FileDatabaseSite& site, unsigned n, const LogSink& log) {
  auto& files = site.files;
  std::array<bool, 3> present{};
  for (std::size_t k = 0; k < 3; ++k) present[k] = files.exists(site.fileName(kKinds[k], n, kBackup));
  if (!present[0] && !present[1] && !present[2]) return;  // no backup of this area: nothing to do
  if (!(present[0] && present[1] && present[2])) {
    log("! (RESTORE) Area #" + std::to_string(n) + ": backup files incomplete, live files kept");
    return;
  }
  auto hold = holdArea(site, n, keyword::kRestore, log);
  if (!hold) return;
  if (!backupIsWhole(site, n)) {
    log("! (RESTORE) Area #" + std::to_string(n) + ": backup is damaged, not restored");
    return;
  }
  radata::AreaRebuild rebuild(files, site.fileBasePath, n, radata::AreaRebuild::Descriptions::kRewritten,
                              radata::IndexRule::kByName, *hold);
  for (std::size_t k = 0; k < 3; ++k) {
    auto source = files.open(site.fileName(kKinds[k], n, kBackup), radata::kSharedReadWrite);
    const std::uint16_t code = source ? 0 : source.code();
    if (code == 0) rebuild.copyRaw(kKinds[k], *source.value());
    if (code != 0) {
      log("! (RESTORE) Area #" + std::to_string(n) + ": " + site.fileName(kKinds[k], n, kBackup) +
          " could not be read - Error code " + std::to_string(code) + ", live files kept");
      return;  // the rebuild is abandoned: live files untouched
    }
  }
  rebuild.commit();
}

void runBak(RunContext& ctx) {
  run::showStep(ctx, "Making backup of file database");
  const auto site = siteOf(ctx);
  const auto map = taskAreaMap(ctx, area_map::kBak);
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    if (!mapIncludes(ctx, map, n) || !radata::loadFileArea(site, n)) continue;
    countArea(ctx, n);
    backupAreaFiles(site, n, activityLog(ctx));
  }
  run::logLine(ctx, "(BAK) Backups made of file database");
}

void runRestore(RunContext& ctx) {
  run::showStep(ctx, "Restoring file database from .BAK files");
  const auto site = siteOf(ctx);
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    if (!radata::loadFileArea(site, n)) continue;
    countArea(ctx, n);
    restoreAreaFiles(site, n, activityLog(ctx));
  }
  run::logLine(ctx, "(RESTORE) File database restored from .BAK files");
}

}  // namespace korva::filedb
