/*
 * Keeps a file of 256-byte records in step with two tables in memory: archives whose scan
 * finished, and archives that failed, with their count of nights. load fills both tables from the
 * file; contains and failedNights then look only in memory, while record and recordFailure change
 * the tables and append a record when there is something new to store. A finished scan outweighs a
 * failure record of the same path, wherever the two stand in the file. Pruning works on the file
 * itself, not on a loaded ScanList, and asks DirectoryListings which archives still exist.
 */
#include "korva/outside/scan_list.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "common/whole_file.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"

namespace korva::external {
namespace {

std::string scanListPath(run::RunContext& ctx) {
  return run::joinPath(ctx.configuration.systemPath.text(), "KORVA.SCN");
}

// Every whole record of the list, in order; nothing when there is no list.
std::optional<std::vector<std::string>> readRecords(run::RunContext& ctx) {
  auto file = ctx.files().open(scanListPath(ctx), {platform::Access::kRead, platform::Share::kDenyNone});
  if (!file) {
    if (file.code() == platform::dos::kFileNotFound || file.code() == platform::dos::kPathNotFound)
      return std::nullopt;
    platform::throwDosError(file.code(), "external/scan_list:open-in-read-records", "opening",
                            scanListPath(ctx));
  }
  std::vector<std::string> records;
  std::vector<std::uint8_t> block(kScanRecordSize * 256);
  std::vector<std::uint8_t> pending;
  for (;;) {
    auto got = (*file)->read(block);
    if (!got) platform::throwDosError(got.code(), "external/scan_list:read", "reading", (*file)->dosPath());
    if (*got == 0) break;
    // A read may end inside a record, so the rest waits in pending for the next block: 600 bytes
    // give two records and leave 88 behind. Whatever is still pending at the end of the file is a
    // torn record and is dropped.
    pending.insert(pending.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got));
    std::size_t whole = pending.size() / kScanRecordSize * kScanRecordSize;
    for (std::size_t at = 0; at < whole; at += kScanRecordSize)
      records.push_back(ScanRecord::decode(pending, at).text());
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
  }
  return records;
}

}  // namespace

std::optional<FailureRecord> parseFailureRecord(std::string_view text) {
  if (text.empty() || text.front() != '*') return std::nullopt;
  text.remove_prefix(1);
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto second = text.find(',', comma + 1);
  if (second == std::string_view::npos) return std::nullopt;
  FailureRecord record;
  const std::string_view nights = text.substr(0, comma);
  const std::string_view date = text.substr(comma + 1, second - comma - 1);
  // Each number must fill its field to the last character; a stray letter or blank makes the text
  // no failure record.
  if (std::from_chars(nights.data(), nights.data() + nights.size(), record.nights).ptr !=
          nights.data() + nights.size() ||
      std::from_chars(date.data(), date.data() + date.size(), record.lastDate).ptr !=
          date.data() + date.size())
    return std::nullopt;
  // Only the first two commas divide the text, so a path with commas of its own comes through
  // whole.
  record.path = std::string(text.substr(second + 1));
  if (record.path.empty()) return std::nullopt;
  return record;
}

std::string failureRecordText(const FailureRecord& record) {
  return "*" + std::to_string(record.nights) + "," + std::to_string(record.lastDate) + "," + record.path;
}

ScanList ScanList::load(run::RunContext& ctx) {
  ScanList list;
  if (auto records = readRecords(ctx))
    for (std::string& text : *records) {
      if (auto failure = parseFailureRecord(text)) {
        // Records come in file order, so a later count replaces an earlier one of the same path.
        list.failures_[failure->path] = {failure->nights, failure->lastDate};
      } else if (!text.empty() && text.front() != '*') {
        list.paths_.insert(std::move(text));
      }
    }
  // A finished scan ends the count of its path.
  for (const std::string& path : list.paths_) list.failures_.erase(path);
  return list;
}

unsigned ScanList::failedNights(std::string_view path) const {
  auto it = failures_.find(platform::dosUpper(path));
  return it == failures_.end() ? 0 : it->second.nights;
}

unsigned ScanList::recordFailure(run::RunContext& ctx, std::string_view path, std::uint32_t date) {
  std::string upper = platform::dosUpper(path);
  Failures& failures = failures_[upper];
  // A path new to the table has just been given a zeroed entry, so lastDate means something only
  // once nights is above 0.
  if (failures.nights > 0 && failures.lastDate == date) return failures.nights;
  failures.nights += 1;
  failures.lastDate = date;
  // After "*2,19970105," a failure on 19970106 appends "*3,19970106," and the path. The older
  // record stays in the file until pruning.
  append(ctx, failureRecordText({failures.nights, date, upper}));
  return failures.nights;
}

bool ScanList::contains(std::string_view path) const { return paths_.count(platform::dosUpper(path)) != 0; }

void ScanList::record(run::RunContext& ctx, std::string_view path) {
  std::string upper = platform::dosUpper(path);
  if (paths_.count(upper) != 0) return;
  // Written before the tables change, so if the append throws, the path does not count as finished
  // in memory either.
  append(ctx, upper);
  failures_.erase(upper);
  paths_.insert(std::move(upper));
}

void ScanList::append(run::RunContext& ctx, const std::string& text) {
  const std::string listPath = scanListPath(ctx);
  auto opened = ctx.files().open(listPath);
  // Only a missing file is created; another open error, such as a missing directory, goes on to
  // orThrow.
  const bool made = !opened && opened.code() == platform::dos::kFileNotFound;
  if (made) opened = ctx.files().create(listPath);
  auto file = std::move(opened).orThrow("external/scan_list:open-in-append");
  const std::uint64_t size = file->size().orThrow("external/scan_list:size");
  // Rounding down puts the write over a torn end: a size of 600 seeks to 512, and the new record
  // then ends at 768, on a record boundary.
  file->seek(size / kScanRecordSize * kScanRecordSize).orThrow("external/scan_list:seek");
  std::array<std::uint8_t, kScanRecordSize> bytes{};
  ScanRecord(text).encode(bytes, 0);
  file->writeAll(bytes, "external/scan_list:write-in-append");
  // On the disk before the run goes on: an archive on the list is never
  // scanned again.
  file->flush().orThrow("external/scan_list:flush-in-append");
  file->close().orThrow("external/scan_list:close-in-append");
  // A new file's name must reach the disk too, or the flushed record could be lost with its
  // directory entry.
  if (made) syncDirectoryOf(ctx.files(), listPath).orThrow("external/scan_list:sync-in-append");
}

std::vector<std::string> scannableFiles(run::RunContext& ctx, std::string_view directory) {
  auto listed = ctx.files().listNames(directory);
  if (!listed) return {};
  std::vector<std::pair<std::string, std::string>> keyed;  // the name in capitals first, for the order
  keyed.reserve(listed->size());
  // std::move only passes a reference here, so dosUpper still reads the name before emplace_back
  // takes it over.
  for (platform::HostName& entry : *listed)
    if (entry.isFile && platform::isDosName(entry.name))
      keyed.emplace_back(platform::dosUpper(entry.name), std::move(entry.name));
  // Names equal in capitals are ordered by their spelling as found, which keeps the result the
  // same whatever order the directory was read in.
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> names;
  names.reserve(keyed.size());
  for (auto& [upper, name] : keyed) names.push_back(std::move(name));
  return names;
}

void DirectoryListings::keep(std::string directory, Names upperNames) {
  listings_[platform::dosUpper(directory)] = std::move(upperNames);
}

bool DirectoryListings::exists(run::RunContext& ctx, std::string_view path) {
  const std::string directory = platform::dosUpper(platform::dosDirectoryPart(path));
  const std::string name = platform::dosUpper(platform::dosFileName(path));
  // A path that ends in its directory part names no file.
  if (name.empty()) return false;
  auto it = listings_.find(directory);
  if (it == listings_.end()) {
    Names names;
    for (const std::string& file : scannableFiles(ctx, directory)) names.insert(platform::dosUpper(file));
    // An empty listing is kept as well, so a directory that cannot be read is not tried again for
    // every record.
    it = listings_.emplace(directory, std::move(names)).first;
  }
  if (it->second.count(name) != 0) return true;
  // A name that is no 8.3 name is not seen by a search: ask for it alone.
  auto one = ctx.files().find(path, platform::attr::kReadOnly | platform::attr::kArchive);
  return one.ok();
}

void pruneScanList(run::RunContext& ctx) {
  DirectoryListings listings;
  pruneScanList(ctx, listings);
}

// Takes two passes, because whether a failure record stays depends on records that may come after
// it: a newer count or a finished scan of the same path.
void pruneScanList(run::RunContext& ctx, DirectoryListings& listings) {
  auto records = readRecords(ctx);
  if (!records) return;
  std::vector<std::string> kept;
  // Of the night counts, the last one of each path without a finished scan.
  std::unordered_set<std::string> finished;
  std::unordered_map<std::string, std::size_t> lastFailure;
  for (std::size_t i = 0; i < records->size(); ++i) {
    if (auto failure = parseFailureRecord((*records)[i]))
      lastFailure[failure->path] = i;
    else
      finished.insert((*records)[i]);
  }
  for (std::size_t i = 0; i < records->size(); ++i) {
    const std::string& text = (*records)[i];
    if (auto failure = parseFailureRecord(text)) {
      // The lookup on disk comes last, so it is made only for failure records that would otherwise
      // stay.
      if (lastFailure[failure->path] == i && finished.count(failure->path) == 0 &&
          listings.exists(ctx, failure->path))
        kept.push_back(text);
    } else if (!text.empty() && text.front() != '*' && listings.exists(ctx, text)) {
      kept.push_back(text);
    }
  }
  auto size = ctx.files().stat(scanListPath(ctx));
  // The size shows up a torn end even when no record is dropped: three records and 100 stray bytes
  // make 868, not 768, and the list is rewritten. A failed stat also leads to a rewrite.
  if (kept.size() == records->size() && size && size->size == records->size() * kScanRecordSize) return;

  const std::string temporary = run::joinPath(ctx.configuration.systemPath.text(), "korscan.tmp");
  auto file = ctx.files().create(temporary).orThrow("external/scan_list:create");
  std::vector<std::uint8_t> bytes(kept.size() * kScanRecordSize);
  for (std::size_t i = 0; i < kept.size(); ++i) ScanRecord(kept[i]).encode(bytes, i * kScanRecordSize);
  file->writeAll(bytes, "external/scan_list:write-in-prune-scan-list");
  // The data must be on disk before the rename, or a crash could leave the list's name on a file
  // without its contents.
  file->flush().orThrow("external/scan_list:flush-in-prune-scan-list");
  file->close().orThrow("external/scan_list:close-in-prune-scan-list");
  ctx.files().rename(temporary, scanListPath(ctx)).orThrow("external/scan_list:rename");
  syncDirectoryOf(ctx.files(), scanListPath(ctx)).orThrow("external/scan_list:sync-in-prune-scan-list");
}

}  // namespace korva::external
