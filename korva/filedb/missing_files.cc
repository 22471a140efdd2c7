#include "korva/filedb/missing_files.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/text.h"
#include "korva/filedb/area_directory.h"
#include "korva/filedb/area_rebuilds.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "korva/radata/record_stream.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"

namespace korva::filedb {
namespace {

using radata::AreaRebuild;
using radata::FdbFile;
using radata::FileHeaderRecord;

constexpr std::size_t kRecord = FileHeaderRecord::kSize;
constexpr std::size_t kBlock = 1 << 20;

// Opens the header file (the index file must exist too: a valid area
// without one is fatal); nothing, after a log line, when the header file
// is not a whole number of records.
std::unique_ptr<platform::File> openHeader(const radata::FileDatabaseSite& site, unsigned area,
                                           const LogSink& log) {
  auto header = site.files.open(site.liveName(FdbFile::kHeader, area), radata::kSharedReadWrite)
                    .orThrow("filedb/addmsng:open-header");
  site.files.open(site.liveName(FdbFile::kIndex, area), radata::kSharedReadWrite)
      .orThrow("filedb/addmsng:open-index");
  if (radata::fileSize(*header, "filedb/addmsng:size") % kRecord != 0) {
    log("! (ADDMSNG) Area #" + std::to_string(area) + ": header file " +
        site.liveName(FdbFile::kHeader, area) + " is not a whole number of 194-byte records, skipping");
    return nullptr;
  }
  return header;
}

std::string inUseLine(unsigned area) {
  return "(IMPORTALL) Area #" + std::to_string(area) + " is in use, skipping";
}

// Copies a live file whole into the rebuild.
void copyWhole(const radata::FileDatabaseSite& site, unsigned area, FdbFile kind, AreaRebuild& rebuild) {
  auto file =
      site.files.open(site.liveName(kind, area), radata::kSharedReadWrite).orThrow("filedb/addmsng:open");
  radata::BlockReader reader(*file, kBlock, "filedb/addmsng:read");
  for (;;) {
    const auto bytes = reader.next(kBlock);
    if (bytes.empty()) break;
    rebuild.appendRaw(kind, bytes);
  }
}

std::string trimmed(std::string_view text) { return trimLeft(trimRight(text)); }

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

bool isExcludedName(std::string_view name) {
  const std::string upper = asciiUpper(name);
  return upper == "PFILES.BBS" || upper == "FILES.BBS" || upper == "FILES.BAK" || upper == "FILESTMP.$$$";
}

MissingFilesResult addMissingFiles(const radata::FileDatabaseSite& site, unsigned area,
                                   std::string_view directory, const DescribeFile& describe,
                                   std::uint32_t now, const LogSink& log) {
  auto hold = radata::AreaHold::take(site.files, site.fileBasePath, area);
  if (!hold || radata::isAreaInUse(site, area)) {
    log(inUseLine(area));
    return MissingFilesResult::kInUse;
  }
  auto header = openHeader(site, area, log);
  if (!header) return MissingFilesResult::kDamaged;

  // The names the area lists, in capitals: a file is listed when its name
  // equals one of them, whatever the letter case.
  std::unordered_set<std::string> listed;
  {
    radata::BlockReader reader(*header, kBlock, "filedb/addmsng:read");
    for (;;) {
      auto read = reader.nextRecord<FileHeaderRecord>();
      if (!read) break;
      const FileHeaderRecord& record = *read;
      if (!record.name.empty()) listed.insert(asciiUpper(record.name.text()));
    }
  }
  header->close().orThrow("filedb/addmsng:close");

  auto present = listAreaDirectory(site.files, directory);
  if (!present) {
    log("! (ADDMSNG) Area #" + std::to_string(area) + ": directory " + std::string(directory) +
        " not found, skipping");
    return MissingFilesResult::kNoDirectory;
  }
  // Only the files not listed yet are put in name order (capitals first,
  // then the host name), so a large directory is not sorted for a few.
  std::vector<std::pair<std::string, std::string>> unlisted;  // capitals, host name
  for (auto& name : present->files) {
    std::string upper = asciiUpper(name);
    if (!listed.count(upper) && !isExcludedName(upper))
      unlisted.emplace_back(std::move(upper), std::move(name));
  }
  std::sort(unlisted.begin(), unlisted.end());
  std::vector<std::string> added;  // host names
  for (auto& [upper, name] : unlisted) {
    if (!platform::isDosName(name)) {
      log("! (ADDMSNG) Skipping " + name + " - not a DOS file name");
      continue;
    }
    if (listed.insert(upper).second) added.push_back(std::move(name));
  }
  if (added.empty()) return MissingFilesResult::kUnchanged;

  AreaRebuild rebuild(site.files, site.fileBasePath, area, AreaRebuild::Descriptions::kRewritten,
                      radata::IndexRule::kZero, *hold);
  for (FdbFile kind : {FdbFile::kHeader, FdbFile::kIndex, FdbFile::kText})
    copyWhole(site, area, kind, rebuild);
  for (const auto& name : added) {
    const auto path = platform::joinFileName(directory, name);
    if (!path) continue;
    auto entry = site.files.stat(*path);
    if (!entry) continue;  // gone since the listing
    FileHeaderRecord record;
    record.name.assign(asciiUpper(name));
    record.size = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(entry->size, std::numeric_limits<std::uint32_t>::max()));
    record.crc32 = 0;
    record.uploader.assign("KORVA");
    record.uploadDate = now;
    record.fileDate = entry->stamp;
    record.lastDownload = entry->stamp;
    const std::string text = trimmed(describe(directory, name).text);
    record.descriptionOffset = rebuild.addDescription(bytesOf(text));
    const auto encoded = record.encode();
    const auto index = radata::makeIndexRecord(record, radata::IndexRule::kZero).encode();
    rebuild.addEncodedRecord(encoded, index);
  }
  rebuild.commit();
  return MissingFilesResult::kRebuilt;
}

MissingFilesResult importDescriptions(const radata::FileDatabaseSite& site, unsigned area,
                                      std::string_view directory, const DescribeFile& describe,
                                      std::string_view missingDescription, radata::DescriptionWindow& window,
                                      const LogSink& log) {
  const std::string textPath = site.liveName(FdbFile::kText, area);
  auto hold = radata::AreaHold::take(site.files, site.fileBasePath, area);
  if (!hold || !window.load(textPath, 0)) {
    log(inUseLine(area));
    return MissingFilesResult::kInUse;
  }
  auto header = openHeader(site, area, log);
  if (!header) return MissingFilesResult::kDamaged;
  const std::string missing = trimmed(missingDescription);

  AreaRebuild rebuild(site.files, site.fileBasePath, area, AreaRebuild::Descriptions::kRewritten,
                      radata::IndexRule::kByName, *hold);
  radata::BlockReader reader(*header, kBlock, "filedb/importall:read");
  std::vector<std::uint8_t> old;
  CutDescriptions cut(area);
  for (;;) {
    auto read = reader.nextRecord<FileHeaderRecord>();
    if (!read) break;
    FileHeaderRecord& record = *read;
    std::string fresh;
    if (!record.name.empty()) {
      const auto found = describe(directory, record.name.text());
      fresh = trimmed(found.text);
      // Only a real description replaces the one there: never an empty
      // text, and never the fallback text (or one that holds it).
      if (!found.found || (!missing.empty() && fresh.find(missing) != std::string::npos)) fresh.clear();
    }
    if (!fresh.empty()) {
      record.descriptionOffset = rebuild.addDescription(bytesOf(fresh));
    } else {
      const auto status = window.read(record.descriptionOffset, old);
      switch (status) {
        case radata::DescriptionWindow::Status::kOk:
        case radata::DescriptionWindow::Status::kCut:
          break;
        case radata::DescriptionWindow::Status::kUnavailable:
          log(inUseLine(area));
          return MissingFilesResult::kInUse;
        case radata::DescriptionWindow::Status::kPastEnd:
          old.clear();
          break;
      }
      record.descriptionOffset =
          cut.add(rebuild, status, record.descriptionOffset, record.name.text(), old, log);
    }
    rebuild.addRecord(record);
  }
  header->close().orThrow("filedb/importall:close");
  rebuild.commit();
  return MissingFilesResult::kRebuilt;
}

}  // namespace korva::filedb
