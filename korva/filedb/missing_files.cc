#include "korva/filedb/missing_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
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
                    .orThrow("filedb/missing_files:open-header");
  site.files.open(site.liveName(FdbFile::kIndex, area), radata::kSharedReadWrite)
      .orThrow("filedb/missing_files:open-index");
  if (radata::fileSize(*header, "filedb/missing_files:size-in-open-header") % kRecord != 0) {
    log("! (ADDMSNG) Area #" + std::to_string(area) + ": header file " +
        site.liveName(FdbFile::kHeader, area) + " is not a whole number of 194-byte records, skipping");
    return nullptr;
  }
  return header;
}

std::string inUseLine(unsigned area) {
  return "(IMPORTALL) Area #" + std::to_string(area) + " is in use, skipping";
}

// Copies a live file whole into the rebuild (inside the file system).
void copyWhole(const radata::FileDatabaseSite& site, unsigned area, FdbFile kind, AreaRebuild& rebuild) {
  auto file = site.files.open(site.liveName(kind, area), radata::kSharedReadWrite)
                  .orThrow("filedb/missing_files:open");
  rebuild.copyRaw(kind, *file);
  file->close().orThrow("filedb/missing_files:close-in-copy-whole");
}

// Names of at most 12 characters (all a record holds) in capitals, in one
// flat table: an area's names are looked up once for each file of its
// directory, so neither a node nor a string is made per name.
class CapitalNames {
 public:
  static constexpr std::size_t kLongest = 12;

  explicit CapitalNames(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    slots_.resize(capacity);
  }

  // The capitals of `name` as a key; nothing for a longer name, which no
  // record can hold.
  static std::optional<std::array<char, 16>> keyOf(std::string_view name) {
    if (name.size() > kLongest) return std::nullopt;
    std::array<char, 16> key{};
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      key[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    key[kLongest] = static_cast<char>(name.size());
    key[kLongest + 1] = 1;  // the slot is taken
    return key;
  }

  // True when the name was not there yet.
  bool insert(const std::array<char, 16>& key) {
    std::size_t at = find(key);
    if (slots_[at] == key) return false;
    if ((used_ + 1) * 2 > slots_.size()) {
      grow();
      at = find(key);
    }
    slots_[at] = key;
    ++used_;
    return true;
  }
  [[nodiscard]] bool contains(const std::array<char, 16>& key) const { return slots_[find(key)] == key; }

 private:
  // The key's slot, or the empty slot where it would go.
  [[nodiscard]] std::size_t find(const std::array<char, 16>& key) const {
    std::uint64_t low;
    std::uint64_t high;
    std::memcpy(&low, key.data(), 8);
    std::memcpy(&high, key.data() + 8, 8);
    std::uint64_t hash = low * 0x9E3779B97F4A7C15u ^ high;
    hash ^= hash >> 32;
    hash *= 0xC2B2AE3D27D4EB4Fu;
    hash ^= hash >> 29;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask)
      if (slots_[at][kLongest + 1] == 0 || slots_[at] == key) return at;
  }
  void grow() {
    std::vector<std::array<char, 16>> old(slots_.size() * 2);
    old.swap(slots_);
    for (const auto& key : old)
      if (key[kLongest + 1] != 0) slots_[find(key)] = key;
  }

  std::vector<std::array<char, 16>> slots_;
  std::size_t used_ = 0;
};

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
  const std::uint64_t headerBytes =
      radata::fileSize(*header, "filedb/missing_files:size-in-add-missing-files");
  CapitalNames listed(static_cast<std::size_t>(headerBytes / kRecord));
  {
    radata::BlockReader reader(*header, kBlock, "filedb/missing_files:read-in-add-missing-files");
    // Only the name of each record is read.
    for (;;) {
      const auto bytes = reader.next(kRecord);
      if (bytes.size() < kRecord) break;
      const auto name = FileHeaderRecord::nameOf(FileHeaderRecord::Encoded(bytes.data(), kRecord));
      if (name.empty()) continue;
      const std::string_view text(reinterpret_cast<const char*>(name.raw().data() + 1), name.length());
      if (const auto key = CapitalNames::keyOf(text)) listed.insert(*key);
    }
  }
  header->close().orThrow("filedb/missing_files:close-in-add-missing-files");

  auto present = listAreaFiles(site.files, directory);
  if (!present) {
    log("! (ADDMSNG) Area #" + std::to_string(area) + ": directory " + std::string(directory) +
        " not found, skipping");
    return MissingFilesResult::kNoDirectory;
  }
  // Only the files not listed yet are put in name order (capitals first,
  // then the host name), so a large directory is not sorted for a few.
  std::vector<std::pair<std::string, std::string>> unlisted;  // capitals, host name
  for (auto& name : *present) {
    const auto key = CapitalNames::keyOf(name);
    if (key && listed.contains(*key)) continue;
    std::string upper = asciiUpper(name);
    if (!isExcludedName(upper)) unlisted.emplace_back(std::move(upper), std::move(name));
  }
  std::sort(unlisted.begin(), unlisted.end());
  std::vector<std::string> added;  // host names
  for (auto& [upper, name] : unlisted) {
    if (!platform::isDosName(name)) {
      log("! (ADDMSNG) Skipping " + name + " - not a DOS file name");
      continue;
    }
    // A DOS name is never longer than a record's.
    if (const auto key = CapitalNames::keyOf(upper); key && listed.insert(*key))
      added.push_back(std::move(name));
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
  radata::BlockReader reader(*header, kBlock, "filedb/missing_files:read-in-import-descriptions");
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
  header->close().orThrow("filedb/missing_files:close-in-import-descriptions");
  rebuild.commit();
  return MissingFilesResult::kRebuilt;
}

}  // namespace korva::filedb
