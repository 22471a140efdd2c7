#include "korva/filedb/recovery.h"

#include <set>
#include <string>

#include "korva/filedb/area_backups.h"
#include "korva/filedb/rearchive_journal.h"
#include "korva/filedb/task_support.h"
#include "korva/radata/area_hold.h"
#include "korva/radata/area_rebuild.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"

namespace korva::filedb {
namespace {

using radata::FdbFile;

constexpr FdbFile kKinds[] = {FdbFile::kHeader, FdbFile::kIndex, FdbFile::kText};
// The work files of a rebuild and of a backup.
constexpr std::string_view kWorkExtensions[] = {".TMP", ".BK$"};

// The area number of "FDB<n>" + extension, or 0.
unsigned areaOfWorkFile(std::string_view name, std::string_view extension) {
  if (name.size() <= 3 + extension.size() || name.size() > 3 + 5 + extension.size()) return 0;
  unsigned n = 0;
  for (char c : name.substr(3, name.size() - 3 - extension.size())) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

// Whether another open holds the file (a live copy writing it).
bool heldOpen(platform::FileSystem& files, const std::string& path) {
  auto probe = files.open(path, {platform::Access::kRead, platform::Share::kCompatibility});
  if (probe) (void)probe.value()->close();
  return !probe && probe.code() == platform::dos::kSharingViolation;
}

// A run killed before its switch journal or backup mark was written leaves
// its work files, which no recovery finishes: they are removed when no live
// copy holds the area (a copy holds the area before it makes them).
void removeOrphanedWorkFiles(platform::FileSystem& files, const std::string& base, const LogSink& log) {
  std::set<unsigned> areas;
  for (FdbFile kind : kKinds)
    for (std::string_view extension : kWorkExtensions) {
      auto found = files.find(radata::fdbDirectory(base, kind) + "FDB*" + std::string(extension),
                              platform::attr::kArchive | platform::attr::kReadOnly);
      if (!found) continue;
      for (const auto& entry : found.value())
        if (const unsigned n = areaOfWorkFile(entry.name, extension); n != 0) areas.insert(n);
    }
  for (const unsigned n : areas) {
    // A switch left to recovery, or one in progress elsewhere: not orphans.
    if (files.exists(radata::rebuildJournalName(base, n)) ||
        files.exists(radata::fdbFileName(base, FdbFile::kHeader, n, ".BKJ")))
      continue;
    if (!files.exists(radata::fdbLiveName(base, FdbFile::kHeader, n))) continue;
    const auto hold = radata::AreaHold::take(files, base, n);
    if (!hold) continue;
    bool removed = false;
    for (FdbFile kind : kKinds)
      for (std::string_view extension : kWorkExtensions) {
        const std::string path = radata::fdbFileName(base, kind, n, extension);
        if (!files.exists(path) || heldOpen(files, path)) continue;
        if (files.remove(path)) removed = true;
      }
    if (removed) log("! Area #" + std::to_string(n) + ": work files of an interrupted run removed");
  }
}

}  // namespace

void recoverFileDatabase(run::RunContext& ctx) {
  const std::string base = ctx.configRa.fileBasePath.text();
  if (base.empty()) return;
  const auto log = [&ctx](std::string_view line) { run::logLine(ctx, line); };
  (void)radata::recoverInterruptedRebuilds(ctx.files(), base, log);
  (void)recoverInterruptedBackups(ctx.files(), base, log);
  removeOrphanedWorkFiles(ctx.files(), base, log);
  (void)recoverInterruptedRearchives(siteOf(ctx), log);
}

}  // namespace korva::filedb
