// XDAYS and XDAYSDL: files older than the configured number of days (and,
// for XDAYSDL, never downloaded) are deleted or moved to the storage
// directory; their records stay, marked offline.  CD-ROM areas are never
// touched.  Only the one file a record names is removed: the name is never
// used as a pattern, and a move never overwrites a file in the storage
// directory.  An area that another copy of the program holds is skipped.
#include <array>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "common/keyword_catalogue.h"
#include "common/text.h"
#include "common/whole_file.h"
#include "korva/filedb/area_rebuilds.h"
#include "korva/filedb/task_support.h"
#include "korva/filedb/tasks.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/record_stream.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"

namespace korva::filedb {
namespace {

using radata::FileHeaderRecord;

// A name that can only be one file of the directory.
bool isPlainFileName(std::string_view name) {
  return !name.empty() && name.find_first_of("*?\\/:") == std::string_view::npos && name != "." &&
         name != "..";
}

}  // namespace

void runKillAged(RunContext& ctx, bool onlyNotDownloaded) {
  const std::string keyword(onlyNotDownloaded ? keyword::kXdaysDl : keyword::kXdays);
  const auto& config = ctx.configuration;
  const int limit = onlyNotDownloaded ? config.killDaysNoDownload : config.killDays;
  const bool kill = config.moveInsteadOfKill == kNo;
  run::showStep(ctx, (kill ? "Killing Files " : "Moving Files ") + std::to_string(limit) + " Days Old");
  if (onlyNotDownloaded) run::showText(ctx, "If Not Downloaded ");

  const auto site = siteOf(ctx);
  const auto map = taskAreaMap(ctx, onlyNotDownloaded ? area_map::kXdaysDl : area_map::kXdays);
  const std::string storage = run::withBackslash(config.tempDirectory.text());
  std::uint32_t marked = 0;
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    if (!mapIncludes(ctx, map, n)) continue;
    const auto area = radata::loadFileArea(site, n);
    if (!area || (area->areaAttributes & radata::FileAreaRecord::kOnCdRom)) continue;
    countArea(ctx, n);
    // Held while its records are marked: another copy's rebuild would put
    // other records at these places.
    const auto hold = holdArea(site, n, keyword, activityLog(ctx));
    if (!hold) continue;
    const std::string headerPath = site.liveName(radata::FdbFile::kHeader, n);
    auto reading = ctx.files()
                       .open(headerPath, radata::kSharedReadWrite)
                       .orThrow("filedb/aged_files:open-in-run-kill-aged-1");
    auto writing = ctx.files()
                       .open(headerPath, radata::kSharedReadWrite)
                       .orThrow("filedb/aged_files:open-in-run-kill-aged-2");
    radata::BlockReader reader(*reading, 1 << 20, "filedb/aged_files:read-in-run-kill-aged-1");
    const std::string directory = area->filePath.text();
    // Killed files, and the originals of moved ones, go after their
    // records' marks are on the disk: a power loss never leaves a listed
    // entry whose file is gone unmarked.
    std::vector<std::string> toRemove;
    for (std::uint64_t i = 0;; ++i) {
      auto read = reader.nextRecord<FileHeaderRecord>();
      if (!read) break;
      FileHeaderRecord& record = *read;
      // An upload keeps the date its file had elsewhere: the entry is as old
      // as the later of that date and the day it came to this board.
      const std::uint32_t since = record.ageStamp();
      const bool old = since == 0 || run::ageInDays(ctx, since) > limit;
      if (!old || (onlyNotDownloaded && record.timesDownloaded != 0)) continue;
      const std::string name = record.name.text();
      if (isPlainFileName(name)) {
        const std::string source = directory + name;
        // Only a regular file is removed or moved: a symbolic link would
        // carry a file from outside the board into storage.
        if (ctx.files().exists(source) && !ctx.files().isRegularFile(source)) {
          run::logLine(ctx, "! (" + keyword + ") " + source + " is not a regular file, left in place");
          continue;
        }
        if (kill) {
          if (ctx.files().exists(source)) toRemove.push_back(source);
        } else if (ctx.files().exists(source)) {
          if (ctx.files().exists(storage + name)) {
            run::logLine(ctx, "! (" + keyword + ") " + storage + name + " already exists, " + source +
                                  " left in place");
            continue;
          }
          const platform::DosStatus copied = run::copyFileUnsynced(ctx.files(), source, storage + name);
          if (!copied) {
            run::logLine(ctx, "! (" + keyword + ") " + source + " could not be moved to " + storage +
                                  " - Error code " + std::to_string(copied.code()));
            continue;
          }
          toRemove.push_back(source);
        }
      }
      // The record as it is now (a node may have changed it while the file
      // was deleted or moved), with the offline bit set.
      std::array<std::uint8_t, FileHeaderRecord::kSize> current{};
      writing->seek(i * FileHeaderRecord::kSize).orThrow("filedb/aged_files:seek-in-run-kill-aged-1");
      writing->readExact(current, "filedb/aged_files:read-in-run-kill-aged-2");
      record = FileHeaderRecord::decode(current);
      record.attributes = setBit(record.attributes, 5);
      writing->seek(i * FileHeaderRecord::kSize).orThrow("filedb/aged_files:seek-in-run-kill-aged-2");
      writing->writeAll(record.encode(), "filedb/aged_files:write");
    }
    // The copies' names, once for the area, before any original goes.
    if (!kill && !toRemove.empty())
      syncDirectoryOf(ctx.files(), storage + "X").orThrow("filedb/aged_files:sync");
    writing->flush().orThrow("filedb/aged_files:flush");
    writing->close().orThrow("filedb/aged_files:close");
    // Counted: the files this run took off the board, not the entries
    // marked again whose files went in an earlier run.
    for (const std::string& source : toRemove)
      if (ctx.files().remove(source).ok()) ++marked;
  }
  run::logLine(ctx, "(" + keyword + ") " + std::to_string(marked) + " file(s) " +
                        (kill ? "killed" : "moved to storage directory"));
}

}  // namespace korva::filedb
