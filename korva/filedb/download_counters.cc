// DLCOUNT and FREQCOUNT: the download counters of the file database raised
// for every file that RemoteAccess's log (DLCOUNT) or the mailer's log
// (FREQCOUNT) reports as sent since the previous run.
//
// The lines are parsed first; then every index file is read at most once, in
// area order, to find for each line the first area and the first record that
// a line-by-line search would find; then the header records are raised in
// place.  A counter stops at 65535.
//
// KORVA.DAT keeps a 16-bit count of the lines read.  Logs can be longer, so
// the full count is kept beside it in KORVA.CNT (two 32-bit counts); it is
// used only while KORVA.DAT still holds the same count cut to 16 bits, so a
// KORVA.DAT written by another copy of the program wins.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/bytes.h"
#include "common/configuration.h"
#include "common/text.h"
#include "korva/filedb/task_support.h"
#include "korva/filedb/transfer_line.h"
#include "korva/frame/activity_log.h"
#include "korva/frame/common_routines.h"
#include "korva/frame/run_context.h"
#include "korva/frame/screen.h"
#include "korva/frame/task_procedures.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "korva/radata/record_stream.h"

namespace korva::filedb {
namespace {

using radata::FdbFile;

constexpr std::uint32_t kNoArea = 0;

struct Pending {
  SentFile file;
  std::uint32_t area = kNoArea;  // by directory: the area; by name: once found
};

// Fingerprints of the names looked for, in a flat table that every index
// record is checked against; only names that may be looked for go on to the
// hash maps.  (Most records of a board are never named in a log.)
class NameFilter {
 public:
  explicit NameFilter(std::size_t names) {
    std::size_t size = 1024;
    while (size < names * 4) size *= 2;
    slots_.assign(size, 0);
    mask_ = size - 1;
  }
  void insert(std::string_view name) {
    const std::uint64_t f = fingerprint(name);
    std::size_t at = f & mask_;
    while (slots_[at] != 0 && slots_[at] != f) at = (at + 1) & mask_;
    slots_[at] = f;
  }
  [[nodiscard]] bool mayHold(std::string_view name) const {
    const std::uint64_t f = fingerprint(name);
    for (std::size_t at = f & mask_; slots_[at] != 0; at = (at + 1) & mask_)
      if (slots_[at] == f) return true;
    return false;
  }

 private:
  static std::uint64_t fingerprint(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    return h | 1;
  }
  std::vector<std::uint64_t> slots_;
  std::size_t mask_ = 0;
};

std::string countFilePath(RunContext& ctx) { return frame::withBackslash(ctx.startDirectory) + "KORVA.CNT"; }

std::array<std::uint32_t, 2> readFullCounts(RunContext& ctx) {
  std::array<std::uint32_t, 2> counts{};
  auto file = ctx.files().open(countFilePath(ctx), radata::kSharedReadWrite);
  if (!file) return counts;
  std::array<std::uint8_t, 8> bytes{};
  auto got = file.value()->read(bytes);
  if (got && got.value() == bytes.size()) counts = {decodeU32(bytes, 0), decodeU32(bytes, 4)};
  return counts;
}

void writeFullCounts(RunContext& ctx, const std::array<std::uint32_t, 2>& counts) {
  std::array<std::uint8_t, 8> bytes{};
  encodeU32(bytes, 0, counts[0]);
  encodeU32(bytes, 4, counts[1]);
  auto file =
      ctx.files().create(countFilePath(ctx), radata::kSharedReadWrite).orThrow("filedb/dlcount:create");
  file->writeAll(bytes, "filedb/dlcount:write");
  file->close().orThrow("filedb/dlcount:close");
}

}  // namespace

void runDownloadCount(RunContext& ctx, bool fileRequests) {
  const std::string keyword = fileRequests ? "FREQCOUNT" : "DLCOUNT";
  frame::showStep(ctx, fileRequests ? "Updating Download Counters For File Requests"
                                    : "Updating Download Counters For Downloaded Files");
  const std::string logPath =
      fileRequests ? ctx.configuration.mailerLogFile.text() : ctx.configuration.raLogFile.text();
  const std::string openMessage = "! (" + keyword + ") Error opening " + logPath;

  // The recognition line: a different one means a new log.
  std::string recognition;
  {
    auto log = frame::openTextLogged(ctx, logPath, openMessage);
    if (!log) return;
    std::string line;
    for (int k = 0; k < (fileRequests ? 2 : 1); ++k) {
      line.clear();
      if (!log->readLine(line)) line.clear();
    }
    recognition = line;
    log->close();
  }
  auto& storedLines = fileRequests ? ctx.korvaDat.requestLogLines : ctx.korvaDat.downloadLogLines;
  auto& storedFirst = fileRequests ? ctx.korvaDat.requestLogFirstLine : ctx.korvaDat.downloadLogFirstLine;
  auto fullCounts = readFullCounts(ctx);
  std::uint32_t& full = fullCounts[fileRequests ? 1 : 0];
  std::uint32_t alreadyRead = std::min<std::uint32_t>(full, 0xFFFF) == storedLines ? full : storedLines;
  const bool newLog = storedFirst.text() != CountedString<255>(recognition).text();
  if (newLog) alreadyRead = 0;

  // Pass 1: the lines added since the last run.
  std::vector<Pending> pending;
  std::uint32_t lineNumber = 0;
  {
    auto log = frame::openTextLogged(ctx, logPath, openMessage);
    if (!log) return;
    bool requestFlag = false;
    std::string line;
    while (log->readLine(line)) {
      ++lineNumber;
      updateRequestFlag(line, requestFlag);
      if (lineNumber <= alreadyRead) continue;
      if (auto sent = parseTransferLine(line, fileRequests, requestFlag))
        pending.push_back({std::move(*sent)});
    }
    log->close();
  }

  // The areas of the run, loaded once.
  const auto site = siteOf(ctx);
  const auto map = taskAreaMap(ctx, fileRequests ? area_map::kFreqCount : area_map::kDlCount);
  std::vector<std::optional<std::string>> areaPath(ctx.areaCount + 1u);
  const auto areas = radata::loadFileAreas(site, ctx.areaCount);
  for (unsigned n = 1; n <= ctx.areaCount; ++n)
    if (areas[n]) areaPath[n] = areas[n]->filePath.text();

  // By directory: the first included area whose path ends with it.
  std::unordered_map<std::string, std::uint32_t> areaOfDirectory;
  std::vector<std::vector<std::size_t>> byDirectory(ctx.areaCount + 1u);
  std::unordered_map<std::string, std::vector<std::size_t>> byName;  // upper-case name -> lines
  for (std::size_t k = 0; k < pending.size(); ++k) {
    Pending& p = pending[k];
    if (p.file.byName) {
      byName[upperCase(p.file.name)].push_back(k);
      continue;
    }
    auto [it, fresh] = areaOfDirectory.try_emplace(p.file.directory, kNoArea);
    if (fresh)
      for (unsigned n = 1; n <= ctx.areaCount; ++n)
        if (mapIncludes(ctx, map, n) && areaPath[n] &&
            pathEndsWithDirectory(*areaPath[n], p.file.directory)) {
          it->second = n;
          break;
        }
    p.area = it->second;
    if (p.area != kNoArea) byDirectory[p.area].push_back(k);
  }

  // Every index file once, in area order.  A record is looked up among the
  // names wanted in its own area (the by-directory lines that point there)
  // and among the by-name lines not yet placed; the fingerprint table of the
  // latter is made anew as they get placed.
  std::unique_ptr<NameFilter> byNameFilter;
  std::size_t filterBuiltFor = 0;
  auto rebuildFilter = [&] {
    byNameFilter = std::make_unique<NameFilter>(byName.size());
    for (const auto& [upper, lines] : byName) byNameFilter->insert(upper);
    filterBuiltFor = byName.size();
  };
  rebuildFilter();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> raised;  // (area, record), once per line
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    if (!areaPath[n] || (byDirectory[n].empty() && byName.empty())) continue;
    if (byName.size() * 2 < filterBuiltFor) rebuildFilter();
    std::unordered_map<std::string, std::uint32_t> firstRecord;  // of the names wanted here
    for (std::size_t k : byDirectory[n]) firstRecord.try_emplace(pending[k].file.name, UINT32_MAX);
    const NameFilter& filter = *byNameFilter;
    std::vector<std::size_t> foundHere;
    bool otherCase = false;  // a by-name line found here names the file in other letters
    auto index = ctx.files()
                     .open(site.liveName(FdbFile::kIndex, n), radata::kSharedReadWrite)
                     .orThrow("filedb/dlcount:open-index");
    radata::BlockReader reader(*index, 1 << 16, "filedb/dlcount:read-index");
    for (std::uint32_t i = 0;; ++i) {
      const auto bytes = reader.next(radata::FileIndexRecord::kSize);
      if (bytes.size() < radata::FileIndexRecord::kSize) break;
      const std::string_view raw(reinterpret_cast<const char*>(bytes.data()) + 1,
                                 std::min<std::size_t>(bytes[0], 12));
      if (!firstRecord.empty()) {
        if (auto it = firstRecord.find(std::string(raw)); it != firstRecord.end() && it->second == UINT32_MAX)
          it->second = i;
      }
      if (!byName.empty() && filter.mayHold(raw)) {
        if (auto it = byName.find(std::string(raw)); it != byName.end()) {
          // The record raised is the first whose name is the line's name as
          // written (letter case included): this one when it is written so.
          for (std::size_t k : it->second) {
            if (pending[k].file.name == raw)
              firstRecord.try_emplace(pending[k].file.name, i);
            else
              otherCase = true;
          }
          foundHere.insert(foundHere.end(), it->second.begin(), it->second.end());
          byName.erase(it);
        }
      }
    }
    for (std::size_t k : foundHere) pending[k].area = n;
    if (otherCase) {
      // Rare: look for those names as written, from the start of the area.
      for (std::size_t k : foundHere) firstRecord.try_emplace(pending[k].file.name, UINT32_MAX);
      index->seek(0).orThrow("filedb/dlcount:seek-index");
      radata::BlockReader again(*index, 1 << 16, "filedb/dlcount:read-index");
      for (std::uint32_t i = 0;; ++i) {
        const auto bytes = again.next(radata::FileIndexRecord::kSize);
        if (bytes.size() < radata::FileIndexRecord::kSize) break;
        const std::string name(reinterpret_cast<const char*>(bytes.data()) + 1,
                               std::min<std::size_t>(bytes[0], 12));
        if (auto it = firstRecord.find(name); it != firstRecord.end() && it->second == UINT32_MAX)
          it->second = i;
      }
    }
    if (!mapIncludes(ctx, map, n)) continue;
    for (const auto* lines : {&byDirectory[n], &foundHere})
      for (std::size_t k : *lines)
        if (auto it = firstRecord.find(pending[k].file.name);
            it != firstRecord.end() && it->second != UINT32_MAX)
          raised.emplace_back(n, it->second);
  }

  // Raise the counters in place: each area's header file is read once, and
  // each raised record is written back by itself.
  std::sort(raised.begin(), raised.end());
  std::uint32_t count = 0;
  std::vector<std::uint8_t> headerBytes;
  for (std::size_t at = 0; at < raised.size();) {
    const std::uint32_t n = raised[at].first;
    const std::string headerPath = site.liveName(FdbFile::kHeader, n);
    auto header =
        ctx.files().open(headerPath, radata::kSharedReadWrite).orThrow("filedb/dlcount:open-header");
    headerBytes.resize(radata::fileSize(*header, "filedb/dlcount:size"));
    header->readExact(headerBytes, "filedb/dlcount:read-header");
    bool warned = false;
    while (at < raised.size() && raised[at].first == n) {
      const std::uint32_t position = raised[at].second;
      std::uint32_t times = 0;
      for (; at < raised.size() && raised[at].first == n && raised[at].second == position; ++at) ++times;
      const std::uint64_t offset = static_cast<std::uint64_t>(position) * radata::FileHeaderRecord::kSize;
      if (offset + radata::FileHeaderRecord::kSize > headerBytes.size()) {
        if (!warned)
          frame::logLine(ctx, "! (" + keyword + ") Area #" + std::to_string(n) +
                                  ": header file shorter than its index file, counter not raised");
        warned = true;
        continue;
      }
      const auto bytes =
          std::span<const std::uint8_t>(headerBytes).subspan(offset, radata::FileHeaderRecord::kSize);
      auto record = radata::FileHeaderRecord::decode(bytes);
      record.timesDownloaded =
          static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFFu, record.timesDownloaded + times));
      header->seek(offset).orThrow("filedb/dlcount:seek");
      header->writeAll(record.encode(), "filedb/dlcount:write-header");
      count += times;
    }
    // The same number would be shown once per raise; once per area shows it.
    countArea(ctx, n);
    header->close().orThrow("filedb/dlcount:close");
  }

  if (newLog) storedFirst.assign(recognition);
  full = lineNumber;
  storedLines = static_cast<std::uint16_t>(std::min<std::uint32_t>(lineNumber, 0xFFFF));
  writeFullCounts(ctx, fullCounts);
  frame::logLine(ctx, "(" + keyword + ") " + std::to_string(count) +
                          (count == 1 ? " download counter updated" : " download counters updated"));
}

}  // namespace korva::filedb
