#include "korva/radata/area_rebuild.h"

#include <array>
#include <cctype>
#include <vector>

#include "encoding/bytes.h"
#include "korva/radata/crc.h"

namespace korva::radata {
namespace {

constexpr std::size_t kBlock = AreaRebuild::kBlockSize;
constexpr std::uint64_t kWriteBackStep = 8 << 20;
constexpr std::string_view kTemporary = ".TMP";
constexpr std::string_view kJournal = ".JNL";

// The journal: "KJNL", version, the files in the switch, the area, the three
// new sizes and a CRC-32 of the bytes before it.
constexpr std::size_t kJournalSize = 40;
constexpr std::array<std::uint8_t, 4> kMagic = {'K', 'J', 'N', 'L'};
constexpr std::uint16_t kJournalVersion = 1;
constexpr std::size_t kVersionAt = 4;
constexpr std::size_t kFlagsAt = 6;
constexpr std::size_t kAreaAt = 8;
constexpr std::size_t kSizesAt = 12;  // three 64-bit sizes: header, index, text
constexpr std::size_t kCrcAt = 36;
static_assert(kSizesAt + 3 * 8 == kCrcAt && kCrcAt + 4 == kJournalSize);

constexpr FdbFile kKinds[] = {FdbFile::kHeader, FdbFile::kIndex, FdbFile::kText};

std::uint16_t flagOf(FdbFile kind) { return static_cast<std::uint16_t>(1u << static_cast<unsigned>(kind)); }

void encodeU64(std::span<std::uint8_t> buf, std::size_t off, std::uint64_t v) {
  encodeU32(buf, off, static_cast<std::uint32_t>(v));
  encodeU32(buf, off + 4, static_cast<std::uint32_t>(v >> 32));
}

struct Journal {
  std::uint16_t flags = 0;
  unsigned area = 0;
  std::array<std::uint64_t, 3> sizes{};
};

std::array<std::uint8_t, kJournalSize> encodeJournal(const Journal& j) {
  std::array<std::uint8_t, kJournalSize> out{};
  std::copy(kMagic.begin(), kMagic.end(), out.begin());
  encodeU16(out, kVersionAt, kJournalVersion);
  encodeU16(out, kFlagsAt, j.flags);
  encodeU32(out, kAreaAt, j.area);
  for (std::size_t k = 0; k < 3; ++k) encodeU64(out, kSizesAt + 8 * k, j.sizes[k]);
  encodeU32(out, kCrcAt, ~crc32Update(0xFFFFFFFFu, std::span(out).first(kCrcAt)));
  return out;
}

std::optional<Journal> decodeJournal(std::span<const std::uint8_t> in) {
  if (in.size() != kJournalSize || !std::equal(kMagic.begin(), kMagic.end(), in.begin())) return std::nullopt;
  if (decodeU32(in, kCrcAt) != ~crc32Update(0xFFFFFFFFu, in.first(kCrcAt))) return std::nullopt;
  if (decodeU16(in, kVersionAt) != kJournalVersion) return std::nullopt;
  Journal j;
  j.flags = decodeU16(in, kFlagsAt);
  j.area = decodeU32(in, kAreaAt);
  for (std::size_t k = 0; k < 3; ++k)
    j.sizes[k] = decodeU32(in, kSizesAt + 8 * k) |
                 static_cast<std::uint64_t>(decodeU32(in, kSizesAt + 8 * k + 4)) << 32;
  return j;
}

// The area number of "FDB<n>.JNL", or 0.
unsigned areaOfJournal(std::string_view name) {
  if (name.size() < 8) return 0;
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.rfind("FDB", 0) != 0 || upper.substr(upper.size() - 4) != kJournal) return 0;
  const std::string digits = upper.substr(3, upper.size() - 7);
  if (digits.empty() || digits.size() > 5) return 0;
  unsigned n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

void syncDirectories(platform::FileSystem& files, std::string_view fileBasePath, std::uint16_t flags) {
  for (FdbFile kind : kKinds)
    if (flags & flagOf(kind))
      files.syncDirectory(fdbDirectory(fileBasePath, kind))
          .orThrow("radata/area_rebuild:sync-in-sync-directories");
}

}  // namespace

struct AreaRebuild::Output {
  std::string path;
  std::unique_ptr<platform::File> file;
  std::unique_ptr<BlockWriter> writer;
};

std::string rebuildJournalName(std::string_view fileBasePath, unsigned area) {
  return fdbFileName(fileBasePath, FdbFile::kHeader, area, kJournal);
}

AreaRebuild::AreaRebuild(platform::FileSystem& files, std::string fileBasePath, unsigned area,
                         Descriptions descriptions, IndexRule rule, AreaHold& hold)
    : files_(files),
      fileBasePath_(std::move(fileBasePath)),
      area_(area),
      descriptions_(descriptions),
      rule_(rule),
      hold_(hold) {
  header_ = open(FdbFile::kHeader);
  index_ = open(FdbFile::kIndex);
  if (descriptions_ == Descriptions::kRewritten) text_ = open(FdbFile::kText);
}

AreaRebuild::~AreaRebuild() {
  if (!committed_) abandon();
}

std::unique_ptr<AreaRebuild::Output> AreaRebuild::open(FdbFile kind) {
  auto out = std::make_unique<Output>();
  out->path = fdbFileName(fileBasePath_, kind, area_, kTemporary);
  out->file = files_.create(out->path, kSharedReadWrite).orThrow("radata/area_rebuild:create");
  out->writer =
      std::make_unique<BlockWriter>(*out->file, kBlock, platform::ErrorTag("radata/area_rebuild:write"));
  // commit() forces every new file to the disk before the switch: their
  // write-back starts as they are written, and that flush waits for the
  // last piece only.
  out->writer->startWriteBackEvery(kWriteBackStep);
  // The three files fill at once, and each writes its full blocks while
  // the rebuild goes on making the next.
  out->writer->writeBehind();
  return out;
}

void AreaRebuild::abandon() noexcept {
  if (journalStarted_) {
    // A journal that never became whole would only make the next start say
    // that it undid a switch.  It is removed while still held, so that no
    // other copy ever finds it unheld and half-written.
    try {
      (void)files_.remove(rebuildJournalName(fileBasePath_, area_));
    } catch (...) {
    }
  }
  try {
    journal_.reset();
  } catch (...) {
  }
  for (auto* out : {&header_, &index_, &text_}) {
    if (!*out) continue;
    try {
      (*out)->writer.reset();
      (*out)->file.reset();
      (void)files_.remove((*out)->path);
    } catch (...) {
      // The live files are untouched; a leftover temporary file is harmless.
    }
    out->reset();
  }
}

std::uint32_t AreaRebuild::addDescription(std::span<const std::uint8_t> text) {
  const auto offset = static_cast<std::uint32_t>(text_->writer->written());
  text_->writer->write(text);
  const std::uint8_t zero = 0;
  text_->writer->write(std::span(&zero, 1));
  return offset;
}

void AreaRebuild::addRecord(const FileHeaderRecord& record) {
  const auto bytes = record.encode();
  header_->writer->write(bytes);
  const auto index = makeIndexRecord(record, rule_).encode();
  index_->writer->write(index);
  ++records_;
}

void AreaRebuild::addEncodedRecords(std::span<const std::uint8_t> records) {
  // The header bytes go out as they are; only the index needs the fields.
  for (std::size_t at = 0; at + FileHeaderRecord::kSize <= records.size(); at += FileHeaderRecord::kSize) {
    const auto bytes = records.subspan(at).first<FileHeaderRecord::kSize>();
    header_->writer->write(bytes);
    const auto index = makeIndexRecord(bytes, rule_).encode();
    index_->writer->write(index);
    ++records_;
  }
}

void AreaRebuild::addEncodedRecord(FileHeaderRecord::Encoded header, std::uint32_t descriptionOffset,
                                   KeywordCrcCache& crcs) {
  const auto record = header_->writer->reserve(FileHeaderRecord::kSize).first<FileHeaderRecord::kSize>();
  std::copy(header.begin(), header.end(), record.begin());
  FileHeaderRecord::setDescriptionOffset(record, descriptionOffset);
  encodeIndexRecord(record, rule_,
                    index_->writer->reserve(FileIndexRecord::kSize).first<FileIndexRecord::kSize>(), crcs);
  ++records_;
}

void AreaRebuild::addEncodedRecord(std::span<const std::uint8_t> header,
                                   std::span<const std::uint8_t> index) {
  header_->writer->write(header);
  index_->writer->write(index);
  ++records_;
}

AreaRebuild::RecordRoom AreaRebuild::reserveRecords(std::size_t count) {
  RecordRoom room{header_->writer->reserve(count * FileHeaderRecord::kSize),
                  index_->writer->reserve(count * FileIndexRecord::kSize)};
  records_ += count;
  return room;
}

void AreaRebuild::appendRaw(FdbFile kind, std::span<const std::uint8_t> bytes) {
  auto& out = kind == FdbFile::kHeader ? header_ : kind == FdbFile::kIndex ? index_ : text_;
  out->writer->write(bytes);
}

void AreaRebuild::copyRaw(FdbFile kind, platform::File& source, std::uint64_t length) {
  auto& out = kind == FdbFile::kHeader ? header_ : kind == FdbFile::kIndex ? index_ : text_;
  out->writer->copyFrom(source, length);
}

void AreaRebuild::commit() {
  Journal journal;
  journal.area = area_;
  for (FdbFile kind : kKinds) {
    auto& out = kind == FdbFile::kHeader ? header_ : kind == FdbFile::kIndex ? index_ : text_;
    if (!out) continue;
    out->writer->flush();
    journal.sizes[static_cast<std::size_t>(kind)] = out->writer->written();
    out->file->close().orThrow("radata/area_rebuild:close-in-commit");
    journal.flags |= flagOf(kind);
  }
  // The new files' names are on the disk before the journal can be: a
  // journal found without its new files would put a mix of generations in
  // place.
  syncDirectories(files_, fileBasePath_, journal.flags);
  // The new header file carries the area's hold into place, so that no
  // other copy finds the live name unheld before the switch is over.
  hold_.alsoHold(header_->path);
  const std::string journalPath = rebuildJournalName(fileBasePath_, area_);
  journalStarted_ = true;
  journal_ = files_.create(journalPath, kSharedReadWrite).orThrow("radata/area_rebuild:journal-in-commit-1");
  journal_->writeAll(encodeJournal(journal), "radata/area_rebuild:journal-in-commit-2");
  journal_->flush().orThrow("radata/area_rebuild:journal-in-commit-3");
  // From here on the switch is decided: the journal is whole, and a failure
  // leaves the rest to recovery (the new files must stay).
  committed_ = true;
  files_.syncDirectory(fdbDirectory(fileBasePath_, FdbFile::kHeader))
      .orThrow("radata/area_rebuild:sync-in-commit-1");
  for (FdbFile kind : {FdbFile::kIndex, FdbFile::kHeader, FdbFile::kText}) {
    if (!(journal.flags & flagOf(kind))) continue;
    files_
        .rename(fdbFileName(fileBasePath_, kind, area_, kTemporary), fdbLiveName(fileBasePath_, kind, area_))
        .orThrow("radata/area_rebuild:rename-in-commit");
  }
  syncDirectories(files_, fileBasePath_, journal.flags);
  // Removed while held: the switch is done before another copy could take
  // the journal for one left by a dead run.
  files_.remove(journalPath).orThrow("radata/area_rebuild:journal-in-commit-4");
  files_.syncDirectory(fdbDirectory(fileBasePath_, FdbFile::kHeader))
      .orThrow("radata/area_rebuild:sync-in-commit-2");
  auto journalFile = std::move(journal_);
  journalFile->close().orThrow("radata/area_rebuild:journal-in-commit-5");
}

namespace {

// Another copy of the program starting at the same time may be recovering
// the same area: a file it has already renamed or removed is not an error.
void renameUnlessDone(platform::FileSystem& files, const std::string& from, const std::string& to) {
  if (!files.exists(from)) return;
  if (auto status = files.rename(from, to); !status && files.exists(from))
    status.orThrow("radata/area_rebuild:rename-in-rename-unless-done");
}

void removeUnlessDone(platform::FileSystem& files, const std::string& path) {
  if (!files.exists(path)) return;
  if (auto status = files.remove(path); !status && files.exists(path))
    status.orThrow("radata/area_rebuild:remove");
}

constexpr platform::OpenMode kRecoveryHold{platform::Access::kReadWrite, platform::Share::kCompatibility};

// Whether another open holds one of the area's temporary files: a copy that
// is writing them (with a journal some dead run left behind) is rebuilding
// the area now, and its files are not ours to rename or remove.
bool temporaryInUse(platform::FileSystem& files, std::string_view fileBasePath, unsigned area) {
  for (FdbFile kind : kKinds) {
    const std::string path = fdbFileName(fileBasePath, kind, area, kTemporary);
    auto probe = files.open(path, {platform::Access::kRead, platform::Share::kCompatibility});
    if (!probe) {
      if (probe.code() == platform::dos::kSharingViolation) return true;
      continue;  // not there (or not openable: handled as before)
    }
    (void)probe.value()->close();
  }
  return false;
}

}  // namespace

std::size_t recoverInterruptedRebuilds(platform::FileSystem& files, std::string_view fileBasePath,
                                       const std::function<void(std::string_view)>& log) {
  const std::string pattern = fdbDirectory(fileBasePath, FdbFile::kHeader) + "FDB*" + std::string(kJournal);
  auto journals = files.find(pattern, platform::attr::kArchive | platform::attr::kReadOnly);
  if (!journals) return 0;
  std::size_t handled = 0;
  for (const auto& entry : journals.value()) {
    const unsigned area = areaOfJournal(entry.name);
    if (area == 0) continue;
    const std::string journalPath = rebuildJournalName(fileBasePath, area);
    // Held in compatibility mode until the area is handled: a copy that is
    // rebuilding the area holds the journal deny-none, and another copy
    // recovering it holds it as we do; either way the open fails with 32.
    auto opened = files.open(journalPath, kRecoveryHold);
    if (!opened) {
      if (opened.code() == platform::dos::kSharingViolation) continue;  // in progress elsewhere
      if ((opened.code() == platform::dos::kFileNotFound || opened.code() == platform::dos::kPathNotFound) &&
          !files.exists(journalPath))
        continue;  // finished by another copy meanwhile
    }
    auto held = std::move(opened).orThrow("radata/area_rebuild:open");
    if (temporaryInUse(files, fileBasePath, area)) continue;
    std::vector<std::uint8_t> bytes(64);
    std::size_t got = 0;
    for (;;) {
      const std::size_t n = held->read(std::span(bytes).subspan(got)).orThrow("radata/area_rebuild:read");
      if (n == 0 || got + n == bytes.size()) {
        got += n;
        break;
      }
      got += n;
    }
    const auto journal = decodeJournal(std::span(bytes).first(got));
    const std::string number = std::to_string(area);
    if (journal && journal->area == area) {
      for (FdbFile kind : {FdbFile::kIndex, FdbFile::kHeader, FdbFile::kText}) {
        if (!(journal->flags & flagOf(kind))) continue;
        renameUnlessDone(files, fdbFileName(fileBasePath, kind, area, kTemporary),
                         fdbLiveName(fileBasePath, kind, area));
      }
      syncDirectories(files, fileBasePath, journal->flags);
      log("! Area #" + number + ": interrupted file database rebuild completed, new files put in place");
    } else {
      // The journal never became whole, so no rename had begun.
      for (FdbFile kind : kKinds) removeUnlessDone(files, fdbFileName(fileBasePath, kind, area, kTemporary));
      log("! Area #" + number + ": interrupted file database rebuild undone, old files kept");
    }
    removeUnlessDone(files, journalPath);
    files.syncDirectory(fdbDirectory(fileBasePath, FdbFile::kHeader))
        .orThrow("radata/area_rebuild:sync-in-recover-interrupted-rebuilds");
    held->close().orThrow("radata/area_rebuild:close-in-recover-interrupted-rebuilds");
    ++handled;
  }
  return handled;
}

}  // namespace korva::radata
