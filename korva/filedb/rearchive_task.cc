// REARC over the areas of a run: each listed archive of another type is
// converted and its record (header and index) rewritten in place, one whole
// record per write, before the old archive is deleted.
#include <array>
#include <string>

#include "common/configuration.h"
#include "common/keyword_catalogue.h"
#include "common/path_text.h"
#include "common/text.h"
#include "common/whole_file.h"
#include "korva/filedb/area_directory.h"
#include "korva/filedb/area_rebuilds.h"
#include "korva/filedb/rearchive.h"
#include "korva/filedb/rearchive_journal.h"
#include "korva/filedb/task_support.h"
#include "korva/filedb/tasks.h"
#include "korva/outside/alarm_list.h"
#include "korva/outside/archivers.h"
#include "korva/outside/scan_list.h"
#include "korva/radata/crc.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "platform/dos_path.h"

namespace korva::filedb {
namespace {

using radata::FileHeaderRecord;
using radata::FileIndexRecord;

// Reads record i of a file of fixed records; false past the end.
template <std::size_t N>
bool readRecord(platform::File& file, std::uint64_t i, std::array<std::uint8_t, N>& out,
                platform::ErrorTag tag) {
  file.seek(i * N).orThrow(tag);
  auto got = file.read(out);
  if (!got) platform::throwDosError(got.code(), tag, "reading", file.dosPath());
  return *got == N;
}

// What the scans found, as REARC weighs it: an archive with an alarm on
// record is left alone; a new archive made from one scanned clean holds
// what was scanned and is recorded as scanned under its new name.
struct ScanRecords {
  external::AlarmList alarms;
  external::ScanList scanned;
};

// Converts the listed archive `name` of record i into `newName`, rewrites
// its records and deletes the old archive.  True when the record now names
// the new archive; false (after its log line) when the old one stays listed
// and nothing of the new one is left.
template <typename Skip>
bool convertOne(RunContext& ctx, const RearchiveSettings& settings, ScanRecords& scans,
                std::uint32_t& converted, platform::File& headerFile, platform::File& indexFile,
                std::uint64_t i, const std::string& name, const std::string& old, const std::string& newName,
                const std::string& target, const Skip& skip) {
  std::array<std::uint8_t, FileHeaderRecord::kSize> headerBytes{};
  std::array<std::uint8_t, FileIndexRecord::kSize> indexBytes{};
  if (auto failed = rearchive(ctx, settings, old, target, 0, converted)) {
    skip(*failed);
    return false;
  }

  // The new archive is on the disk before its record names it and the old
  // one is deleted.
  if (auto durable = makeDurable(ctx.files(), target); !durable) {
    (void)ctx.files().remove(target);
    skip("error " + std::to_string(durable.code()) + " writing " + newName);
    return false;
  }
  // The records as they are now, with the new name, size and CRC-32.
  const std::uint32_t crc = radata::fileCrc(ctx.files(), target);
  auto made = ctx.files().stat(target);
  if (!readRecord(headerFile, i, headerBytes, "filedb/rearchive_task:read") ||
      !readRecord(indexFile, i, indexBytes, "filedb/rearchive_task:read-2")) {
    (void)ctx.files().remove(target);
    skip("its record is gone");
    return false;
  }
  FileHeaderRecord record = FileHeaderRecord::decode(headerBytes);
  FileIndexRecord entry = FileIndexRecord::decode(indexBytes);
  if (record.name.text() != name) {
    (void)ctx.files().remove(target);
    skip("its record changed meanwhile");
    return false;
  }
  record.name.assign(newName);
  record.crc32 = crc;
  if (made) record.size = static_cast<std::uint32_t>(made->size);
  entry.name.assign(newName);
  headerFile.seek(i * FileHeaderRecord::kSize).orThrow("filedb/rearchive_task:seek");
  headerFile.writeAll(record.encode(), "filedb/rearchive_task:write");
  indexFile.seek(i * FileIndexRecord::kSize).orThrow("filedb/rearchive_task:seek-2");
  indexFile.writeAll(entry.encode(), "filedb/rearchive_task:write-2");
  headerFile.flush().orThrow("filedb/rearchive_task:flush");
  indexFile.flush().orThrow("filedb/rearchive_task:flush-2");
  (void)ctx.files().remove(old);
  if (scans.scanned.contains(old)) scans.scanned.record(ctx, target);
  return true;
}

void convertArea(RunContext& ctx, const radata::FileDatabaseSite& site, unsigned n,
                 const std::string& directory, const RearchiveSettings& settings, const NameList& noRearc,
                 ScanRecords& scans, std::uint32_t& converted) {
  // Held from the first read to the last record rewritten: another copy's
  // rebuild would put other records at the places read.
  const auto hold = holdArea(site, n, keyword::kRearc, activityLog(ctx));
  if (!hold) return;
  auto header = ctx.files()
                    .open(site.liveName(radata::FdbFile::kHeader, n), radata::kSharedReadWrite)
                    .orThrow("filedb/rearchive_task:open-header");
  auto index = ctx.files()
                   .open(site.liveName(radata::FdbFile::kIndex, n), radata::kSharedReadWrite)
                   .orThrow("filedb/rearchive_task:open-index");
  std::array<std::uint8_t, FileHeaderRecord::kSize> headerBytes{};
  for (std::uint64_t i = 0; readRecord(*header, i, headerBytes, "filedb/rearchive_task:read-3"); ++i) {
    const std::string name = FileHeaderRecord::decode(headerBytes).name.text();
    const std::string extension = external::extensionOf(name);
    if (!external::isArchiveFileName(name) || upperCase(extension) == settings.extension) continue;
    if (noRearc.holds(name)) {
      run::logLine(ctx, "(REARC) Skipping " + name);
      continue;
    }
    const auto old = platform::joinFileName(directory, name);
    if (!old) continue;
    const std::string newName = name.substr(0, name.size() - extension.size()) + settings.extension;
    const std::string target = directory + newName;
    auto skip = [&](const std::string& reason) {
      run::logLine(ctx, "! (REARC) " + name + " not re-archived - " + reason);
    };
    if (!ctx.files().exists(*old)) {
      skip("file not found");
      continue;
    }
    if (scans.alarms.contains(*old)) {
      skip("a virus alarm is on record for it");
      continue;
    }
    if (ctx.files().exists(target)) {
      skip(newName + " already exists");
      continue;
    }
    run::logLine(ctx, "(REARC) Rearchiving " + *old);
    // From here until the conversion is settled, a run that dies leaves the
    // journal, and the next start finishes or undoes what it finds.
    beginRearchiveJournal(ctx.files(), site.fileBasePath, n, {i, name, newName});
    (void)convertOne(ctx, settings, scans, converted, *header, *index, i, name, *old, newName, target, skip);
    // The old archive deleted, or the new one after a failure: neither
    // comes back once the journal is gone.
    syncDirectoryOf(ctx.files(), *old).orThrow("filedb/rearchive_task:sync");
    endRearchiveJournal(ctx.files(), site.fileBasePath, n);
  }
  header->close().orThrow("filedb/rearchive_task:close-in-convert-area-1");
  index->close().orThrow("filedb/rearchive_task:close-in-convert-area-2");
}

}  // namespace

void runRearchive(RunContext& ctx) {
  run::showStep(ctx, "Re-Archiving Files");
  std::uint32_t converted = 0;
  const std::string systemPath = withBackslash(ctx.configuration.systemPath.text());
  const NameList noRearc(ctx, systemPath + "NOREARC.CTL");
  const NameList trash(ctx, systemPath + "TRASH.CTL");
  const RearchiveSettings settings{"." + upperCase(trimRight(ctx.configuration.rearchiveType.text())),
                                   &trash};
  ScanRecords scans{external::AlarmList::load(ctx), external::ScanList::load(ctx)};
  const auto site = siteOf(ctx);
  const auto map = taskAreaMap(ctx, area_map::kRearc);
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    if (!mapIncludes(ctx, map, n)) continue;
    const auto area = radata::loadFileArea(site, n);
    if (!area) continue;
    if (!(area->areaAttributes & radata::FileAreaRecord::kOnCdRom)) {
      countArea(ctx, n);
      convertArea(ctx, site, n, area->filePath.text(), settings, noRearc, scans, converted);
    }
    (void)ctx.files().changeDirectory(ctx.startDirectory);
  }
  // Converted archives have new names: the scan list forgets the old ones.
  external::pruneScanList(ctx);
  run::logLine(ctx, "(REARC) " + std::to_string(converted) + " file(s) re-archived");
  (void)ctx.files().changeDirectory(ctx.startDirectory);
}

}  // namespace korva::filedb
