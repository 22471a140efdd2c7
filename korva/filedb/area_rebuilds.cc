#include "korva/filedb/area_rebuilds.h"

#include <string>
#include <vector>

#include "korva/filedb/listing_order.h"
#include "korva/radata/area_rebuild.h"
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

AreaResult alphabetizeArea(const radata::FileDatabaseSite& site, unsigned area, const LogSink& log) {
  std::uint64_t size = 0;
  auto header = openHeaderFile(site, area, "ABC", log, size);
  if (!header) return AreaResult::kDamaged;

  std::vector<std::uint8_t> records(size);
  if (size) header->readExact(records, "filedb/abc:read");
  header->close().orThrow("filedb/abc:close");
  const std::size_t count = size / kRecord;
  auto recordAt = [&](std::size_t i) {
    return std::span<const std::uint8_t>(records).subspan(i * kRecord, kRecord);
  };

  AreaRebuild rebuild(site.files, site.fileBasePath, area, AreaRebuild::Descriptions::kKept,
                      radata::IndexRule::kAlways);
  std::vector<CountedString<12>> names;
  std::vector<std::size_t> positions;
  auto flushGroup = [&] {
    const auto order = listingOrder(names);
    for (std::uint32_t k : order) rebuild.addEncodedRecords(recordAt(positions[k]));
    names.clear();
    positions.clear();
  };
  for (std::size_t i = 0; i < count; ++i) {
    const auto name = CountedString<12>::decode(recordAt(i), 0);
    if (name.empty()) {
      flushGroup();
      rebuild.addEncodedRecords(recordAt(i));
    } else {
      names.push_back(name);
      positions.push_back(i);
    }
  }
  flushGroup();
  rebuild.commit();
  return AreaResult::kRebuilt;
}

AreaResult packArea(const radata::FileDatabaseSite& site, unsigned area, PackFilter filter,
                    radata::DescriptionWindow& window, const LogSink& log) {
  const std::string keyword = filter == PackFilter::kDropMarked ? "PACK" : "KILLHEAD";
  const std::string inUse = "(" + keyword + ") Area #" + std::to_string(area) + " is in use, skipping";
  const std::string textPath = site.liveName(FdbFile::kText, area);
  if (!window.load(textPath, 0)) {
    log(inUse);
    return AreaResult::kInUse;
  }
  std::uint64_t size = 0;
  auto header = openHeaderFile(site, area, keyword, log, size);
  if (!header) return AreaResult::kDamaged;

  AreaRebuild rebuild(site.files, site.fileBasePath, area, AreaRebuild::Descriptions::kRewritten,
                      radata::IndexRule::kByName);
  radata::BlockReader reader(*header, kReadBlock, "filedb/pack:read");
  std::vector<std::uint8_t> description;
  for (;;) {
    const auto bytes = reader.next(kRecord);
    if (bytes.size() < kRecord) break;
    FileHeaderRecord record = FileHeaderRecord::decode(bytes);
    const bool keep = filter == PackFilter::kDropMarked
                          ? (record.attributes & FileHeaderRecord::kMarkedForDeletion) == 0
                          : !record.name.empty();
    if (!keep) continue;
    switch (window.read(record.descriptionOffset, description)) {
      case radata::DescriptionWindow::Status::kOk:
        break;
      case radata::DescriptionWindow::Status::kUnavailable:
        // The file became in use half-way: the area is given up whole.
        log(inUse);
        return AreaResult::kInUse;
      case radata::DescriptionWindow::Status::kPastEnd:
        log("! (" + keyword + ") Area #" + std::to_string(area) + ": description of " +
            (record.name.empty() ? std::string("a header line") : record.name.text()) + " at offset " +
            std::to_string(record.descriptionOffset) + " lies beyond the end of " + textPath +
            ", kept empty");
        description.clear();
        break;
    }
    record.descriptionOffset = rebuild.addDescription(description);
    rebuild.addRecord(record);
  }
  header->close().orThrow("filedb/pack:close");
  rebuild.commit();
  return AreaResult::kRebuilt;
}

}  // namespace korva::filedb
