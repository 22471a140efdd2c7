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

namespace {

// ABC's rebuild of an area out of order.  The records are held once, the
// whole file, beside 12 bytes an entry for the sort.  The file is read a
// chunk at a time; a group is put in order and written out as soon as its
// last record is in, while the records of a small group are still in the
// processor's caches.  A large group is read, sorted, gathered and indexed
// on the crew's workers as well.
class Alphabetizer {
 public:
  Alphabetizer(const radata::FileDatabaseSite& site, unsigned area, radata::AreaHold& hold,
               platform::File& header, std::uint64_t size, radata::KeywordCrcCache& crcs, unsigned helpers)
      : header_(header),
        size_(size),
        count_(static_cast<std::size_t>(size / kRecord)),
        buffer_(static_cast<std::size_t>(size)),
        held_(buffer_.bytes()),
        crew_(helpers),
        crcs_(crcs),
        workerCrcs_(crew_.workers() - 1),
        rebuild_(site.files, site.fileBasePath, area, AreaRebuild::Descriptions::kKept,
                 radata::IndexRule::kAlways, hold) {
    group_.reserve(count_);
  }

  void rebuild() {
    for (std::size_t next = 0; next < count_;) {
      const std::size_t records = readChunk();
      for (std::size_t i = 0; i < records; ++i, ++next) {
        if (lines_[i] != 0) {
          writeGroup();
          writeHeaderLine(next);
          groupStart_ = next + 1;
        } else {
          group_.addKey(keys_[i]);
        }
      }
    }
    if (count_ == 0) header_.close().orThrow("filedb/area_rebuilds:close");
    writeGroup();
    rebuild_.commit();
  }

 private:
  // A share of a block of the group that one worker gathers and indexes.
  static constexpr std::size_t kShare = 512;
  // Records fetched ahead while gathering: the next ones lie anywhere in the file.
  static constexpr std::size_t kAhead = 16;

  [[nodiscard]] std::span<const std::uint8_t, kRecord> recordAt(std::size_t i) const {
    return std::span<const std::uint8_t>(held_).subspan(i * kRecord).first<kRecord>();
  }
  // Each worker's own keyword checksums (the caller's are those of the first look).
  radata::KeywordCrcCache& crcsOf(unsigned worker) { return worker == 0 ? crcs_ : workerCrcs_[worker - 1]; }

  // Reads the next chunk.  The worker that reads a piece also takes each
  // record's sort key, or notes that it is a header line, while the piece
  // is in its caches.  Returns the number of records read.
  std::size_t readChunk() {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size_ - bytesIn_, kReadChunk));
    const std::size_t records = chunk / kRecord;
    keys_.resize(records);
    lines_.resize(records);
    radata::readInPieces(header_, bytesIn_, held_.subspan(bytesIn_, chunk), kReadPiece, crew_,
                         "filedb/area_rebuilds:read",
                         [this](std::span<const std::uint8_t> piece, std::size_t at, unsigned) {
                           takeKeys(piece, at / kRecord);
                         });
    bytesIn_ += chunk;
    if (bytesIn_ == size_) header_.close().orThrow("filedb/area_rebuilds:close-2");
    return records;
  }

  void takeKeys(std::span<const std::uint8_t> piece, std::size_t firstRecord) {
    for (std::size_t j = 0; j * kRecord < piece.size(); ++j) {
      const auto record = piece.subspan(j * kRecord).first<kRecord>();
      lines_[firstRecord + j] = FileHeaderRecord::isHeaderLineAt(record) ? 1 : 0;
      keys_[firstRecord + j] = GroupOrder::keyOf(record.first<CountedString<12>::kEncodedSize>());
    }
  }

  void writeHeaderLine(std::size_t i) {
    const auto record = recordAt(i);
    radata::encodeIndexRecord(record, radata::IndexRule::kAlways, index_, crcs_);
    rebuild_.addEncodedRecord(record, index_);
  }

  // Puts the group in order and writes it out a block at a time: each
  // block's records are gathered from all over the file's records and
  // indexed straight into the new files' buffers, a share of the block on
  // each worker.
  void writeGroup() {
    if (group_.empty()) return;
    const auto order = group_.take(
        [this](std::uint32_t place) { return FileHeaderRecord::nameOf(recordAt(groupStart_ + place)); },
        &crew_);
    for (std::size_t done = 0; done < order.size();) {
      const std::size_t n = std::min(AreaRebuild::kMostReserved, order.size() - done);
      const auto room = rebuild_.reserveRecords(n);
      crew_.run((n + kShare - 1) / kShare, [&](std::size_t share, unsigned worker) {
        gatherShare(order.subspan(done, n), share, room, crcsOf(worker));
      });
      done += n;
    }
  }

  void gatherShare(std::span<const GroupOrder::Entry> block, std::size_t share,
                   const AreaRebuild::RecordRoom& room, radata::KeywordCrcCache& crcs) const {
    const std::size_t from = share * kShare;
    const std::size_t to = std::min(block.size(), from + kShare);
    for (std::size_t k = from; k < to; ++k) {
      if (k + kAhead < to) {
        const std::uint8_t* ahead = recordAt(groupStart_ + block[k + kAhead].place).data();
        for (std::size_t line = 0; line < kRecord; line += 64) __builtin_prefetch(ahead + line);
      }
      const auto record = recordAt(groupStart_ + block[k].place);
      std::memcpy(room.headers.data() + k * kRecord, record.data(), kRecord);
      radata::encodeIndexRecord(record, radata::IndexRule::kAlways,
                                room.indexes.subspan(k * kIndex).first<kIndex>(), crcs);
    }
  }

  platform::File& header_;
  const std::uint64_t size_;
  const std::size_t count_;
  platform::LargeBuffer buffer_;
  const std::span<std::uint8_t> held_;
  std::uint64_t bytesIn_ = 0;
  platform::WorkCrew crew_;
  radata::KeywordCrcCache& crcs_;
  std::vector<radata::KeywordCrcCache> workerCrcs_;
  AreaRebuild rebuild_;
  std::array<std::uint8_t, kIndex> index_{};
  GroupOrder group_;
  std::size_t groupStart_ = 0;  // the first record of the group being read
  std::vector<std::uint64_t> keys_;
  std::vector<std::uint8_t> lines_;
};

}  // namespace

AreaResult alphabetizeArea(const radata::FileDatabaseSite& site, unsigned area, const LogSink& log) {
  return alphabetizeArea(site, area, log, platform::WorkCrew::helpersForHost());
}

AreaResult alphabetizeArea(const radata::FileDatabaseSite& site, unsigned area, const LogSink& log,
                           unsigned helpers) {
  auto hold = holdArea(site, area, "ABC", log);
  if (!hold) return AreaResult::kInUse;
  std::uint64_t size = 0;
  auto header = openHeaderFile(site, area, keyword::kAbc, log, size);
  if (!header) return AreaResult::kDamaged;

  // Already in order, with the index ABC writes: the rebuild would write
  // the same bytes again, so nothing is written.
  radata::KeywordCrcCache crcs;
  if (areaInOrder(site, area, *header, size, crcs)) return AreaResult::kRebuilt;
  Alphabetizer(site, area, *hold, *header, size, crcs, helpers).rebuild();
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

namespace {

// PACK's and KILLHEAD's pass over an area whose description file is held
// open.  As long as every record is kept, its description lies where the
// new file would put it and its index record is the one the rebuild makes,
// the new files would begin with the same bytes as the live ones, and
// nothing is written.  At the first difference the rebuild starts, with the
// part that was the same copied over from the live files.  Records pass
// through as bytes: a kept record changes in its description offset only,
// and its index record is made from those bytes.
class Packer {
 public:
  using Status = radata::DescriptionWindow::Status;

  Packer(const radata::FileDatabaseSite& site, unsigned area, PackFilter filter,
         radata::DescriptionWindow& window, radata::AreaHold& hold, std::string keyword, const LogSink& log)
      : site_(site),
        area_(area),
        filter_(filter),
        window_(window),
        hold_(hold),
        keyword_(std::move(keyword)),
        log_(log),
        textPath_(site.liveName(FdbFile::kText, area)),
        cut_(area) {}

  [[nodiscard]] std::string inUseLine() const {
    return "(" + keyword_ + ") Area #" + std::to_string(area_) + " is in use, skipping";
  }

  // Passes every record of the header file (of `headerSize` bytes) and puts
  // the new files in place when they differ from the live ones.
  AreaResult pack(platform::File& header, std::uint64_t headerSize) {
    auto index = site_.files.open(site_.liveName(FdbFile::kIndex, area_), radata::kSharedReadWrite)
                     .orThrow("filedb/area_rebuilds:open-index");
    const std::uint64_t indexSize = radata::fileSize(*index, "filedb/area_rebuilds:size-index");
    textSize_ = site_.files.stat(textPath_).orThrow("filedb/area_rebuilds:size-text").size;
    radata::BlockReader indexReader(*index, kReadBlock, "filedb/area_rebuilds:read-index");
    radata::BlockReader reader(header, kReadBlock, "filedb/area_rebuilds:read-2");
    for (;;) {
      const auto bytes = reader.next(kRecord);
      if (bytes.size() < kRecord) break;
      if (!passRecord(bytes.first<kRecord>(), indexReader)) return inUse();
    }
    header.close().orThrow("filedb/area_rebuilds:close-3");
    // The in-use test again, just before the new files go into place.
    if (!window_.load(textPath_, 0)) return inUse();
    if (!rebuild_) {
      // Every record the same: the files are, unless they hold more.
      if (sameText_ == textSize_ && sameRecords_ * kIndex == indexSize &&
          sameRecords_ * kRecord == headerSize)
        return AreaResult::kRebuilt;
      startRebuild();
    }
    rebuild_->commit();
    return AreaResult::kRebuilt;
  }

 private:
  AreaResult inUse() const {
    log_(inUseLine());
    return AreaResult::kInUse;
  }

  // One record; false when the description file became in use half-way
  // (the area is given up whole).
  bool passRecord(FileHeaderRecord::Encoded record, radata::BlockReader& indexReader) {
    if (!keeps(filter_, record)) {
      if (!rebuild_) startRebuild();
      return true;
    }
    const std::uint32_t offset = FileHeaderRecord::descriptionOffsetOf(record);
    std::span<const std::uint8_t> description;
    const Status status = window_.view(offset, description);
    if (status == Status::kUnavailable) return false;
    if (status == Status::kPastEnd)
      log_("! (" + keyword_ + ") Area #" + std::to_string(area_) + ": description of " + entryName(record) +
           " at offset " + std::to_string(offset) + " lies beyond the end of " + textPath_ + ", kept empty");
    if (!rebuild_) {
      if (sameAsLive(record, status, offset, description, indexReader)) {
        ++sameRecords_;
        sameText_ += description.size() + 1;
        return true;
      }
      startRebuild();
    }
    const std::uint32_t newOffset = cut_.add(
        *rebuild_, status, offset,
        status == Status::kCut ? FileHeaderRecord::nameOf(record).text() : std::string(), description, log_);
    rebuild_->addEncodedRecord(record, newOffset, crcs_);
    return true;
  }

  // Whether the kept record's description is whole where it lies (its zero
  // byte inside the file) exactly where the new file would have it, and its
  // index record the one the rebuild makes.
  bool sameAsLive(FileHeaderRecord::Encoded record, Status status, std::uint32_t offset,
                  std::span<const std::uint8_t> description, radata::BlockReader& indexReader) {
    if (status != Status::kOk || offset != sameText_ || sameText_ + description.size() >= textSize_)
      return false;
    radata::encodeIndexRecord(record, radata::IndexRule::kByName, indexed_, crcs_);
    const auto found = indexReader.next(kIndex);
    return found.size() == kIndex && std::equal(indexed_.begin(), indexed_.end(), found.begin());
  }

  // The rebuild, begun with the part of the live files that was the same.
  void startRebuild() {
    rebuild_ = std::make_unique<AreaRebuild>(site_.files, site_.fileBasePath, area_,
                                             AreaRebuild::Descriptions::kRewritten,
                                             radata::IndexRule::kByName, hold_);
    const std::pair<FdbFile, std::uint64_t> prefixes[] = {{FdbFile::kHeader, sameRecords_ * kRecord},
                                                          {FdbFile::kIndex, sameRecords_ * kIndex},
                                                          {FdbFile::kText, sameText_}};
    for (const auto& [kind, length] : prefixes) {
      if (length == 0) continue;
      auto live = site_.files.open(site_.liveName(kind, area_), radata::kSharedReadWrite)
                      .orThrow("filedb/area_rebuilds:open-live");
      rebuild_->copyRaw(kind, *live, length);
    }
  }

  const radata::FileDatabaseSite& site_;
  const unsigned area_;
  const PackFilter filter_;
  radata::DescriptionWindow& window_;
  radata::AreaHold& hold_;
  const std::string keyword_;
  const LogSink& log_;
  const std::string textPath_;
  std::uint64_t textSize_ = 0;
  std::uint64_t sameRecords_ = 0;  // the records so far that are the same as the live ones
  std::uint64_t sameText_ = 0;     // the bytes of their descriptions
  std::unique_ptr<AreaRebuild> rebuild_;
  std::array<std::uint8_t, kIndex> indexed_{};
  radata::KeywordCrcCache crcs_;
  CutDescriptions cut_;
};

}  // namespace

AreaResult packArea(const radata::FileDatabaseSite& site, unsigned area, PackFilter filter,
                    radata::DescriptionWindow& window, const LogSink& log) {
  const std::string keyword = filter == PackFilter::kDropMarked ? "PACK" : "KILLHEAD";
  auto hold = holdArea(site, area, keyword, log);
  if (!hold) return AreaResult::kInUse;
  Packer packer(site, area, filter, window, *hold, keyword, log);
  // The descriptions are read through one open of the file, held as a
  // node holds it, and the in-use test is made again when the whole area
  // is read, just before the new files go into place (or the area is found
  // as the rebuild would leave it): a node that opened the file meanwhile
  // has the area left as it was.
  if (!window.load(site.liveName(FdbFile::kText, area), 0) || !window.holdOpen()) {
    log(packer.inUseLine());
    return AreaResult::kInUse;
  }
  struct Release {
    radata::DescriptionWindow& window;
    ~Release() { window.release(); }
  } release{window};
  std::uint64_t size = 0;
  auto header = openHeaderFile(site, area, keyword, log, size);
  if (!header) return AreaResult::kDamaged;
  return packer.pack(*header, size);
}

}  // namespace korva::filedb
