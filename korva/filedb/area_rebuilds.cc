#include "korva/filedb/area_rebuilds.h"

#include <memory>
#include <string>
#include <vector>

#include "korva/filedb/listing_order.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/file_index_record.h"
#include "korva/radata/record_stream.h"

namespace korva::filedb {
namespace {

using radata::AreaRebuild;
using radata::FdbFile;
using radata::FileHeaderRecord;

constexpr std::size_t kRecord = FileHeaderRecord::kSize;
constexpr std::size_t kReadBlock = 1 << 20;

// Opens the header file; a missing header or index file of a valid area is
// fatal.  Returns nothing (after a log line) when the header file is not a
// whole number of records.
std::unique_ptr<platform::File> openHeaderFile(const radata::FileDatabaseSite& site, unsigned area,
                                               std::string_view keyword, const LogSink& log,
                                               std::uint64_t& size) {
  auto header = site.files.open(site.liveName(FdbFile::kHeader, area), radata::kSharedReadWrite)
                    .orThrow("filedb/rebuild:open-header");
  site.files.open(site.liveName(FdbFile::kIndex, area), radata::kSharedReadWrite)
      .orThrow("filedb/rebuild:open-index");
  size = radata::fileSize(*header, "filedb/rebuild:size");
  if (size % kRecord != 0) {
    log("! (" + std::string(keyword) + ") Area #" + std::to_string(area) + ": header file " +
        site.liveName(FdbFile::kHeader, area) + " is not a whole number of 194-byte records, skipping");
    return nullptr;
  }
  return header;
}

}  // namespace

std::optional<radata::AreaHold> holdArea(const radata::FileDatabaseSite& site, unsigned area,
                                         std::string_view keyword, const LogSink& log) {
  auto hold = radata::AreaHold::take(site.files, site.fileBasePath, area);
  if (!hold) log("(" + std::string(keyword) + ") Area #" + std::to_string(area) + " is in use, skipping");
  return hold;
}

AreaResult alphabetizeArea(const radata::FileDatabaseSite& site, unsigned area, const LogSink& log) {
  auto hold = holdArea(site, area, "ABC", log);
  if (!hold) return AreaResult::kInUse;
  std::uint64_t size = 0;
  auto header = openHeaderFile(site, area, "ABC", log, size);
  if (!header) return AreaResult::kDamaged;

  // The whole area in memory (not zero-filled first).
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(size ? size : 1);
  const std::span<std::uint8_t> records(buffer.get(), size);
  const std::size_t count = size / kRecord;
  auto recordAt = [&](std::size_t i) {
    return std::span<const std::uint8_t>(records).subspan(i * kRecord, kRecord);
  };

  // The index records in listing order first (a sequential pass), so that
  // the sorted output only gathers bytes.
  constexpr std::size_t kIndex = radata::FileIndexRecord::kSize;
  auto indexBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(count * kIndex + 1);
  const std::span<std::uint8_t> indexes(indexBuffer.get(), count * kIndex);
  GroupOrder group;
  group.reserve(count);
  AreaRebuild rebuild(site.files, site.fileBasePath, area, AreaRebuild::Descriptions::kKept,
                      radata::IndexRule::kAlways, *hold);
  auto emit = [&](std::size_t i) {
    rebuild.addEncodedRecord(recordAt(i), indexes.subspan(i * kIndex, kIndex));
  };
  auto flushGroup = [&] {
    if (group.empty()) return;
    const auto order = group.take();
    // The records are gathered from all over the area: fetch ahead.
    constexpr std::size_t kAhead = 32;
    for (std::size_t k = 0; k < order.size(); ++k) {
      if (k + kAhead < order.size()) {
        const std::size_t ahead = order[k + kAhead];
        for (std::size_t line = 0; line < kRecord; line += 64)
          __builtin_prefetch(records.data() + ahead * kRecord + line);
        __builtin_prefetch(indexes.data() + ahead * kIndex);
      }
      emit(order[k]);
    }
  };
  // Read in blocks, each taken apart while it is still in the cache.
  constexpr std::size_t kBlockRecords = 4096;
  for (std::size_t i = 0; i < count; ++i) {
    if (i % kBlockRecords == 0) {
      const std::size_t n = std::min(kBlockRecords, count - i);
      header->readExact(records.subspan(i * kRecord, n * kRecord), "filedb/abc:read");
    }
    const auto record = FileHeaderRecord::decode(recordAt(i));
    radata::makeIndexRecord(record, radata::IndexRule::kAlways).encode(indexes.subspan(i * kIndex, kIndex));
    if (record.name.empty()) {
      flushGroup();
      emit(i);
    } else {
      group.add(record.name, static_cast<std::uint32_t>(i));
    }
  }
  header->close().orThrow("filedb/abc:close");
  flushGroup();
  rebuild.commit();
  return AreaResult::kRebuilt;
}

bool copyRecordsWithDescriptions(platform::File& header, radata::DescriptionWindow& window,
                                 radata::AreaRebuild& rebuild, std::string_view keyword, unsigned area,
                                 std::string_view textPath,
                                 const std::function<bool(const FileHeaderRecord&)>& keep,
                                 const LogSink& log) {
  radata::BlockReader reader(header, kReadBlock, "filedb/rebuild:read");
  std::vector<std::uint8_t> description;
  for (;;) {
    const auto bytes = reader.next(kRecord);
    if (bytes.size() < kRecord) break;
    FileHeaderRecord record = FileHeaderRecord::decode(bytes);
    if (!keep(record)) continue;
    switch (window.read(record.descriptionOffset, description)) {
      case radata::DescriptionWindow::Status::kOk:
        break;
      case radata::DescriptionWindow::Status::kUnavailable:
        return false;
      case radata::DescriptionWindow::Status::kPastEnd:
        log("! (" + std::string(keyword) + ") Area #" + std::to_string(area) + ": description of " +
            (record.name.empty() ? std::string("a header line") : record.name.text()) + " at offset " +
            std::to_string(record.descriptionOffset) + " lies beyond the end of " + std::string(textPath) +
            ", kept empty");
        description.clear();
        break;
    }
    record.descriptionOffset = rebuild.addDescription(description);
    rebuild.addRecord(record);
  }
  return true;
}

AreaResult packArea(const radata::FileDatabaseSite& site, unsigned area, PackFilter filter,
                    radata::DescriptionWindow& window, const LogSink& log) {
  const std::string keyword = filter == PackFilter::kDropMarked ? "PACK" : "KILLHEAD";
  const std::string inUse = "(" + keyword + ") Area #" + std::to_string(area) + " is in use, skipping";
  const std::string textPath = site.liveName(FdbFile::kText, area);
  auto hold = holdArea(site, area, keyword, log);
  if (!hold) return AreaResult::kInUse;
  if (!window.load(textPath, 0)) {
    log(inUse);
    return AreaResult::kInUse;
  }
  std::uint64_t size = 0;
  auto header = openHeaderFile(site, area, keyword, log, size);
  if (!header) return AreaResult::kDamaged;

  AreaRebuild rebuild(site.files, site.fileBasePath, area, AreaRebuild::Descriptions::kRewritten,
                      radata::IndexRule::kByName, *hold);
  const auto keep = [filter](const FileHeaderRecord& record) {
    return filter == PackFilter::kDropMarked ? (record.attributes & FileHeaderRecord::kMarkedForDeletion) == 0
                                             : !record.name.empty();
  };
  if (!copyRecordsWithDescriptions(*header, window, rebuild, keyword, area, textPath, keep, log)) {
    // The file became in use half-way: the area is given up whole.
    log(inUse);
    return AreaResult::kInUse;
  }
  header->close().orThrow("filedb/pack:close");
  rebuild.commit();
  return AreaResult::kRebuilt;
}

}  // namespace korva::filedb
