#include "korva/filedb/area_rebuilds.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/keyword_catalogue.h"
#include "korva/filedb/listing_order.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/file_index_record.h"
#include "korva/radata/record_stream.h"
#include "platform/large_buffer.h"
#include "platform/work_crew.h"

namespace korva::filedb {
namespace {

using radata::AreaRebuild;
using radata::FdbFile;
using radata::FileHeaderRecord;

constexpr std::size_t kRecord = FileHeaderRecord::kSize;
constexpr std::size_t kIndex = radata::FileIndexRecord::kSize;
constexpr std::size_t kReadBlock = 1 << 20;
// ABC reads an area's header file in pieces of whole records, a few at once.
constexpr std::size_t kReadPiece = kReadBlock / kRecord * kRecord;
constexpr std::size_t kReadChunk = 16 * kReadPiece;

// Opens the header file; a missing header or index file of a valid area is
// fatal.  Returns nothing (after a log line) when the header file is not a
// whole number of records.
std::unique_ptr<platform::File> openHeaderFile(const radata::FileDatabaseSite& site, unsigned area,
                                               std::string_view keyword, const LogSink& log,
                                               std::uint64_t& size) {
  auto header = site.files.open(site.liveName(FdbFile::kHeader, area), radata::kSharedReadWrite)
                    .orThrow("filedb/area_rebuilds:open-header");
  site.files.open(site.liveName(FdbFile::kIndex, area), radata::kSharedReadWrite)
      .orThrow("filedb/area_rebuilds:open-index-in-open-header-file");
  size = radata::fileSize(*header, "filedb/area_rebuilds:size");
  if (size % kRecord != 0) {
    log("! (" + std::string(keyword) + ") Area #" + std::to_string(area) + ": header file " +
        site.liveName(FdbFile::kHeader, area) + " is not a whole number of 194-byte records, skipping");
    return nullptr;
  }
  return header;
}

}  // namespace

namespace {

// Whether ABC would write the area back as it is: the entries of every
// group already in order, and the index file exactly the index records ABC
// makes.  Streams the header file from its start with the index file beside
// it, and ends at the first difference, so that an area out of order costs
// little more than the read of its first records.
bool areaInOrder(const radata::FileDatabaseSite& site, unsigned area, platform::File& header,
                 std::uint64_t headerSize, radata::KeywordCrcCache& crcs) {
  auto index = site.files.open(site.liveName(FdbFile::kIndex, area), radata::kSharedReadWrite)
                   .orThrow("filedb/area_rebuilds:open-index-in-area-in-order");
  const std::uint64_t count = headerSize / kRecord;
  if (radata::fileSize(*index, "filedb/area_rebuilds:size-index-in-area-in-order") != count * kIndex)
    return false;
  radata::BlockReader headers(header, kReadBlock, "filedb/area_rebuilds:read-in-area-in-order");
  radata::BlockReader indexes(*index, kReadBlock, "filedb/area_rebuilds:read-index-in-area-in-order");
  // Records are taken a few hundred at a time, with their index records (a
  // small piece of the readers' blocks, so that little is moved when they
  // are filled again).
  constexpr std::size_t kPiece = 256;
  NameKey previous;
  std::array<std::uint8_t, kIndex> expected{};
  for (std::uint64_t done = 0; done < count;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, count - done));
    const auto records = headers.next(n * kRecord);
    const auto found = indexes.next(n * kIndex);
    // A file that ended early is not in order; the rebuild's read reports it.
    if (records.size() != n * kRecord || found.size() != n * kIndex) return false;
    for (std::size_t i = 0; i < n; ++i) {
      const auto record = records.subspan(i * kRecord).first<kRecord>();
      const auto name = nameKeyOf(record.first<CountedString<12>::kEncodedSize>());
      if (name.length != 0 && previous.length != 0 && previous > name) return false;
      previous = name;
      radata::encodeIndexRecord(record, radata::IndexRule::kAlways, expected, crcs);
      if (std::memcmp(expected.data(), found.data() + i * kIndex, kIndex) != 0) return false;
    }
    done += n;
  }
  return true;
}

}  // namespace

std::optional<radata::AreaHold> holdArea(const radata::FileDatabaseSite& site, unsigned area,
                                         std::string_view keyword, const LogSink& log) {
  auto hold = radata::AreaHold::take(site.files, site.fileBasePath, area);
  if (!hold) log("(" + std::string(keyword) + ") Area #" + std::to_string(area) + " is in use, skipping");
  return hold;
}

AreaResult alphabetizeArea(const radata::FileDatabaseSite& site, unsigned area, const LogSink& log) {
  auto hold = holdArea(site, area, keyword::kAbc, log);
  if (!hold) return AreaResult::kInUse;
  std::uint64_t size = 0;
  auto header = openHeaderFile(site, area, keyword::kAbc, log, size);
  if (!header) return AreaResult::kDamaged;

  // Already in order, with the index ABC writes: the rebuild would write
  // the same bytes again, so nothing is written.
  radata::KeywordCrcCache crcs;
  if (areaInOrder(site, area, *header, size, crcs)) return AreaResult::kRebuilt;

  // The records are held once, the whole file, beside 12 bytes an entry for
  // the sort.  The file is read a chunk at a time; a group is put in order
  // and written out as soon as its last record is in, while the records of
  // a small group are still in the processor's caches.  A large group is
  // read, sorted, gathered and indexed on the crew's workers as well.
  const std::size_t count = size / kRecord;
  platform::LargeBuffer buffer(static_cast<std::size_t>(size));
  const std::span<std::uint8_t> held = buffer.bytes();
  std::uint64_t bytesIn = 0;
  auto recordAt = [&](std::size_t i) {
    return std::span<const std::uint8_t>(held).subspan(i * kRecord).first<kRecord>();
  };

  platform::WorkCrew crew;
  // Each worker's own keyword checksums (the caller's are those of the first look).
  std::vector<radata::KeywordCrcCache> workerCrcs(crew.workers() - 1);
  auto crcsOf = [&](unsigned worker) -> radata::KeywordCrcCache& {
    return worker == 0 ? crcs : workerCrcs[worker - 1];
  };

  AreaRebuild rebuild(site.files, site.fileBasePath, area, AreaRebuild::Descriptions::kKept,
                      radata::IndexRule::kAlways, *hold);
  std::array<std::uint8_t, kIndex> index{};
  auto emit = [&](std::size_t i) {
    const auto record = recordAt(i);
    radata::encodeIndexRecord(record, radata::IndexRule::kAlways, index, crcs);
    rebuild.addEncodedRecord(record, index);
  };
  GroupOrder group;
  group.reserve(count);
  std::size_t groupStart = 0;
  auto flushGroup = [&] {
    if (group.empty()) return;
    const auto order = group.take(
        [&](std::uint32_t place) { return FileHeaderRecord::nameOf(recordAt(groupStart + place)); }, &crew);
    // The group goes out a block at a time: each block's records are
    // gathered from all over the file's records and indexed straight into the new
    // files' buffers, a share of the block on each worker.
    constexpr std::size_t kShare = 512;
    for (std::size_t done = 0; done < order.size();) {
      const std::size_t n = std::min(AreaRebuild::kMostReserved, order.size() - done);
      const auto room = rebuild.reserveRecords(n);
      crew.run((n + kShare - 1) / kShare, [&](std::size_t share, unsigned worker) {
        auto& own = crcsOf(worker);
        const std::size_t from = share * kShare;
        const std::size_t to = std::min(n, from + kShare);
        // Fetched ahead: the next records lie anywhere in the file.
        constexpr std::size_t kAhead = 16;
        for (std::size_t k = from; k < to; ++k) {
          if (k + kAhead < to) {
            const std::uint8_t* ahead = recordAt(groupStart + order[done + k + kAhead].place).data();
            for (std::size_t line = 0; line < kRecord; line += 64) __builtin_prefetch(ahead + line);
          }
          const auto record = recordAt(groupStart + order[done + k].place);
          std::memcpy(room.headers.data() + k * kRecord, record.data(), kRecord);
          radata::encodeIndexRecord(record, radata::IndexRule::kAlways,
                                    room.indexes.subspan(k * kIndex).first<kIndex>(), own);
        }
      });
      done += n;
    }
  };
  // Reads the next chunk.  The worker that reads a piece also takes each
  // record's sort key, or notes that it is a header line, while the piece
  // is in its caches.  Returns the number of records read.
  std::vector<std::uint64_t> keys;
  std::vector<std::uint8_t> lines;
  auto readMore = [&] {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size - bytesIn, kReadChunk));
    const std::size_t records = chunk / kRecord;
    keys.resize(records);
    lines.resize(records);
    radata::readInPieces(*header, bytesIn, held.subspan(bytesIn, chunk), kReadPiece, crew,
                         "filedb/area_rebuilds:read-in-alphabetize-area",
                         [&](std::span<const std::uint8_t> piece, std::size_t at, unsigned) {
                           const std::size_t firstRecord = at / kRecord;
                           for (std::size_t j = 0; j * kRecord < piece.size(); ++j) {
                             const auto record = piece.subspan(j * kRecord).first<kRecord>();
                             lines[firstRecord + j] = FileHeaderRecord::isHeaderLineAt(record) ? 1 : 0;
                             keys[firstRecord + j] =
                                 GroupOrder::keyOf(record.first<CountedString<12>::kEncodedSize>());
                           }
                         });
    bytesIn += chunk;
    if (bytesIn == size) header->close().orThrow("filedb/area_rebuilds:close-in-alphabetize-area-1");
    return records;
  };
  for (std::size_t next = 0; next < count;) {
    const std::size_t records = readMore();
    for (std::size_t i = 0; i < records; ++i, ++next) {
      if (lines[i] != 0) {
        flushGroup();
        emit(next);
        groupStart = next + 1;
      } else {
        group.addKey(keys[i]);
      }
    }
  }
  if (count == 0) header->close().orThrow("filedb/area_rebuilds:close-in-alphabetize-area-2");
  flushGroup();
  rebuild.commit();
  return AreaResult::kRebuilt;
}

std::uint32_t CutDescriptions::add(radata::AreaRebuild& rebuild, radata::DescriptionWindow::Status status,
                                   std::uint32_t offset, std::string_view name,
                                   std::span<const std::uint8_t> description, const LogSink& log) {
  if (status != radata::DescriptionWindow::Status::kCut) return rebuild.addDescription(description);
  if (!logged_) {
    logged_ = true;
    log("! Area #" + std::to_string(area_) + ": description of " +
        (name.empty() ? std::string("a header line") : std::string(name)) + " runs past " +
        std::to_string(radata::DescriptionWindow::kSize) + " bytes, cut");
  }
  const auto [copy, added] = copies_.try_emplace(offset, 0);
  if (added) copy->second = rebuild.addDescription(description);
  return copy->second;
}

namespace {

// The description of `record` through the window, as copyRecordsWithDescriptions
// copies it; false when the description file became unavailable.
bool readDescription(radata::DescriptionWindow& window, const FileHeaderRecord& record,
                     std::vector<std::uint8_t>& description, std::string_view keyword, unsigned area,
                     std::string_view textPath, const LogSink& log,
                     radata::DescriptionWindow::Status& status) {
  status = window.read(record.descriptionOffset, description);
  switch (status) {
    case radata::DescriptionWindow::Status::kOk:
    case radata::DescriptionWindow::Status::kCut:
      return true;
    case radata::DescriptionWindow::Status::kUnavailable:
      return false;
    case radata::DescriptionWindow::Status::kPastEnd:
      log("! (" + std::string(keyword) + ") Area #" + std::to_string(area) + ": description of " +
          (record.name.empty() ? std::string("a header line") : record.name.text()) + " at offset " +
          std::to_string(record.descriptionOffset) + " lies beyond the end of " + std::string(textPath) +
          ", kept empty");
      description.clear();
      return true;
  }
  return true;
}

}  // namespace

bool copyRecordsWithDescriptions(platform::File& header, radata::DescriptionWindow& window,
                                 radata::AreaRebuild& rebuild, std::string_view keyword, unsigned area,
                                 std::string_view textPath,
                                 const std::function<bool(const FileHeaderRecord&)>& keep,
                                 const LogSink& log) {
  radata::BlockReader reader(header, kReadBlock,
                             "filedb/area_rebuilds:read-in-copy-records-with-descriptions");
  std::vector<std::uint8_t> description;
  CutDescriptions cut(area);
  auto status = radata::DescriptionWindow::Status::kOk;
  for (;;) {
    auto read = reader.nextRecord<FileHeaderRecord>();
    if (!read) break;
    FileHeaderRecord& record = *read;
    if (!keep(record)) continue;
    if (!readDescription(window, record, description, keyword, area, textPath, log, status)) return false;
    record.descriptionOffset =
        cut.add(rebuild, status, record.descriptionOffset, record.name.text(), description, log);
    rebuild.addRecord(record);
  }
  return true;
}

namespace {

bool keeps(PackFilter filter, FileHeaderRecord::Encoded record) {
  return filter == PackFilter::kDropMarked
             ? (FileHeaderRecord::attributesOf(record) & FileHeaderRecord::kMarkedForDeletion) == 0
             : !FileHeaderRecord::isHeaderLineAt(record);
}

std::string entryName(FileHeaderRecord::Encoded record) {
  return FileHeaderRecord::isHeaderLineAt(record) ? std::string("a header line")
                                                  : FileHeaderRecord::nameOf(record).text();
}

}  // namespace

AreaResult packArea(const radata::FileDatabaseSite& site, unsigned area, PackFilter filter,
                    radata::DescriptionWindow& window, const LogSink& log) {
  using Status = radata::DescriptionWindow::Status;
  const std::string keyword(filter == PackFilter::kDropMarked ? keyword::kPack : keyword::kKillHead);
  const std::string inUse = "(" + keyword + ") Area #" + std::to_string(area) + " is in use, skipping";
  const std::string textPath = site.liveName(FdbFile::kText, area);
  auto hold = holdArea(site, area, keyword, log);
  if (!hold) return AreaResult::kInUse;
  if (!window.load(textPath, 0)) {
    log(inUse);
    return AreaResult::kInUse;
  }
  // The descriptions are read through one open of the file, held as a
  // node holds it, and the in-use test is made again when the whole area
  // is read, just before the new files go into place (or the area is found
  // as the rebuild would leave it): a node that opened the file meanwhile
  // has the area left as it was.
  if (!window.holdOpen()) {
    log(inUse);
    return AreaResult::kInUse;
  }
  struct Release {
    radata::DescriptionWindow& window;
    ~Release() { window.release(); }
  } release{window};
  std::uint64_t size = 0;
  auto header = openHeaderFile(site, area, keyword, log, size);
  if (!header) return AreaResult::kDamaged;

  // As long as every record is kept, its description lies where the new
  // file would put it and its index record is the one the rebuild makes,
  // the new files would begin with the same bytes as the live ones, and
  // nothing is written.  At the first difference the rebuild starts, with
  // the part that was the same copied over from the live files.
  auto index = site.files.open(site.liveName(FdbFile::kIndex, area), radata::kSharedReadWrite)
                   .orThrow("filedb/area_rebuilds:open-index-in-pack-area");
  const std::uint64_t indexSize = radata::fileSize(*index, "filedb/area_rebuilds:size-index-in-pack-area");
  const std::uint64_t textSize = site.files.stat(textPath).orThrow("filedb/area_rebuilds:size-text").size;
  radata::BlockReader indexReader(*index, kReadBlock, "filedb/area_rebuilds:read-index-in-pack-area");
  std::uint64_t sameRecords = 0;
  std::uint64_t sameText = 0;
  std::unique_ptr<AreaRebuild> rebuild;
  auto startRebuild = [&] {
    rebuild = std::make_unique<AreaRebuild>(site.files, site.fileBasePath, area,
                                            AreaRebuild::Descriptions::kRewritten, radata::IndexRule::kByName,
                                            *hold);
    const std::pair<FdbFile, std::uint64_t> prefixes[] = {{FdbFile::kHeader, sameRecords * kRecord},
                                                          {FdbFile::kIndex, sameRecords * kIndex},
                                                          {FdbFile::kText, sameText}};
    for (const auto& [kind, length] : prefixes) {
      if (length == 0) continue;
      auto live = site.files.open(site.liveName(kind, area), radata::kSharedReadWrite)
                      .orThrow("filedb/area_rebuilds:open-live");
      rebuild->copyRaw(kind, *live, length);
    }
  };

  // Records pass through as bytes: a kept record changes in its
  // description offset only, and its index record is made from those bytes.
  radata::BlockReader reader(*header, kReadBlock, "filedb/area_rebuilds:read-in-pack-area");
  std::array<std::uint8_t, kIndex> indexed{};
  radata::KeywordCrcCache crcs;
  CutDescriptions cut(area);
  for (;;) {
    const auto bytes = reader.next(kRecord);
    if (bytes.size() < kRecord) break;
    const auto record = bytes.first<kRecord>();
    if (!keeps(filter, record)) {
      if (!rebuild) startRebuild();
      continue;
    }
    const std::uint32_t offset = FileHeaderRecord::descriptionOffsetOf(record);
    std::span<const std::uint8_t> description;
    const Status status = window.view(offset, description);
    if (status == Status::kUnavailable) {
      // The file became in use half-way: the area is given up whole.
      log(inUse);
      return AreaResult::kInUse;
    }
    if (status == Status::kPastEnd)
      log("! (" + keyword + ") Area #" + std::to_string(area) + ": description of " + entryName(record) +
          " at offset " + std::to_string(offset) + " lies beyond the end of " + textPath + ", kept empty");
    if (!rebuild) {
      // The description is whole where it lies (its zero byte inside the
      // file) exactly where the new file would have it.
      const bool textSame =
          status == Status::kOk && offset == sameText && sameText + description.size() < textSize;
      bool indexSame = false;
      if (textSame) {
        radata::encodeIndexRecord(record, radata::IndexRule::kByName, indexed, crcs);
        const auto found = indexReader.next(kIndex);
        indexSame = found.size() == kIndex && std::equal(indexed.begin(), indexed.end(), found.begin());
      }
      if (textSame && indexSame) {
        ++sameRecords;
        sameText += description.size() + 1;
        continue;
      }
      startRebuild();
    }
    const std::uint32_t newOffset = cut.add(
        *rebuild, status, offset,
        status == Status::kCut ? FileHeaderRecord::nameOf(record).text() : std::string(), description, log);
    rebuild->addEncodedRecord(record, newOffset, crcs);
  }
  header->close().orThrow("filedb/area_rebuilds:close-in-pack-area");
  if (!window.load(textPath, 0)) {
    log(inUse);
    return AreaResult::kInUse;
  }
  if (!rebuild) {
    // Every record the same: the files are, unless they hold more.
    if (sameText == textSize && sameRecords * kIndex == indexSize && sameRecords * kRecord == size)
      return AreaResult::kRebuilt;
    startRebuild();
  }
  rebuild->commit();
  return AreaResult::kRebuilt;
}

}  // namespace korva::filedb
