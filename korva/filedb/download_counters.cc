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
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "encoding/bytes.h"
#include "common/configuration.h"
#include "common/text.h"
#include "korva/filedb/name_table.h"
#include "korva/filedb/task_support.h"
#include "korva/filedb/transfer_line.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/filedb/tasks.h"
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

std::string countFilePath(RunContext& ctx) { return run::withBackslash(ctx.startDirectory) + "KORVA.CNT"; }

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

// Writes the changed header records (positions ascending) of `bytes`, the
// header file as read, back in place.  Two changed records at most
// kJoinedRecords apart go out in one write with the records between them.
constexpr std::uint32_t kJoinedRecords = 64;

void writeChangedRecords(platform::File& header, std::span<const std::uint8_t> bytes,
                         std::span<const std::uint32_t> changed) {
  constexpr std::size_t kSize = radata::FileHeaderRecord::kSize;
  for (std::size_t k = 0; k < changed.size();) {
    const std::uint32_t first = changed[k];
    std::uint32_t last = first;
    for (++k; k < changed.size() && changed[k] - last <= kJoinedRecords; ++k) last = changed[k];
    header.seek(std::uint64_t{first} * kSize).orThrow("filedb/dlcount:seek");
    header.writeAll(bytes.subspan(std::size_t{first} * kSize, std::size_t{last - first + 1} * kSize),
                    "filedb/dlcount:write-header");
  }
}

}  // namespace

void runDownloadCount(RunContext& ctx, bool fileRequests) {
  const std::string keyword = fileRequests ? "FREQCOUNT" : "DLCOUNT";
  run::showStep(ctx, fileRequests ? "Updating Download Counters For File Requests"
                                    : "Updating Download Counters For Downloaded Files");
  const std::string logPath =
      fileRequests ? ctx.configuration.mailerLogFile.text() : ctx.configuration.raLogFile.text();
  const std::string openMessage = "! (" + keyword + ") Error opening " + logPath;

  // The recognition line: a different one means a new log.
  std::string recognition;
  {
    auto log = run::openTextLogged(ctx, logPath, openMessage);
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
    auto log = run::openTextLogged(ctx, logPath, openMessage);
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
  std::unordered_map<std::string_view, std::uint32_t> areaOfDirectory;
  for (unsigned n = 1; n <= ctx.areaCount; ++n)
    if (areaPath[n] && mapIncludes(ctx, map, n))
      for (std::string_view ending : directoryEndings(*areaPath[n])) areaOfDirectory.try_emplace(ending, n);
  std::vector<std::vector<std::size_t>> byDirectory(ctx.areaCount + 1u);
  struct ByNameLines {
    std::vector<std::size_t> lines;
    bool inCapitals = true;  // every line writes the name as its upper-case form
  };
  NameTable byName(1024);  // upper-case names of the by-name lines
  std::vector<ByNameLines> byNameLines;
  for (std::size_t k = 0; k < pending.size(); ++k) {
    Pending& p = pending[k];
    if (p.file.byName) {
      std::string upper = upperCase(p.file.name);
      const bool inCapitals = upper == p.file.name;
      const std::uint32_t id = byName.insert(upper);
      if (id == byNameLines.size()) byNameLines.emplace_back();
      ByNameLines& entry = byNameLines[id];
      entry.lines.push_back(k);
      entry.inCapitals = entry.inCapitals && inCapitals;
      continue;
    }
    const auto it = areaOfDirectory.find(p.file.directory);
    p.area = it == areaOfDirectory.end() ? kNoArea : it->second;
    if (p.area != kNoArea) byDirectory[p.area].push_back(k);
  }

  // Every index file once, in area order.  A record is looked up among the
  // names wanted in its own area (the by-directory lines that point there)
  // and among the by-name lines not yet placed, which leave the table as
  // they get placed.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> raised;  // (area, record), once per line
  std::vector<std::uint8_t> indexBytes;
  constexpr std::uint32_t kNotSeen = UINT32_MAX;
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    if (!areaPath[n] || (byDirectory[n].empty() && byName.empty())) continue;
    // The names wanted here, each with the first record that holds it.
    NameTable wanted(byDirectory[n].size());
    std::vector<std::uint32_t> firstRecord;
    auto want = [&](std::string_view name) {
      const std::uint32_t id = wanted.insert(name);
      if (id == firstRecord.size()) firstRecord.push_back(kNotSeen);
      return id;
    };
    for (std::size_t k : byDirectory[n]) want(pending[k].file.name);
    std::vector<std::size_t> foundHere;
    bool otherCase = false;  // a by-name line found here names the file in other letters
    auto index = ctx.files()
                     .open(site.liveName(FdbFile::kIndex, n), radata::kSharedReadWrite)
                     .orThrow("filedb/dlcount:open-index");
    // One area's index file in one read: 41 bytes a record.
    indexBytes.resize(radata::fileSize(*index, "filedb/dlcount:size-index"));
    index->readExact(indexBytes, "filedb/dlcount:read-index");
    index->close().orThrow("filedb/dlcount:close-index");
    const std::uint32_t records =
        static_cast<std::uint32_t>(indexBytes.size() / radata::FileIndexRecord::kSize);
    auto nameAt = [&](std::uint32_t i) {
      const std::uint8_t* record = indexBytes.data() + std::size_t{i} * radata::FileIndexRecord::kSize;
      return std::string_view(reinterpret_cast<const char*>(record) + 1,
                              std::min<std::size_t>(record[0], 12));
    };
    for (std::uint32_t i = 0; i < records; ++i) {
      const std::string_view raw = nameAt(i);
      const std::uint64_t hash = NameTable::hashOf(raw);
      if (!wanted.empty()) {
        if (const std::uint32_t id = wanted.find(hash, raw);
            id != NameTable::kAbsent && firstRecord[id] == kNotSeen)
          firstRecord[id] = i;
      }
      if (byName.empty()) continue;
      const std::uint32_t id = byName.find(hash, raw);
      if (id == NameTable::kAbsent) continue;
      // The record raised is the first whose name is the line's name as
      // written (letter case included): this one when it is written so.
      const ByNameLines& entry = byNameLines[id];
      if (entry.inCapitals) {
        if (const std::uint32_t w = want(raw); firstRecord[w] == kNotSeen) firstRecord[w] = i;
      } else {
        for (std::size_t k : entry.lines) {
          if (pending[k].file.name != raw) {
            otherCase = true;
          } else if (const std::uint32_t w = want(raw); firstRecord[w] == kNotSeen) {
            firstRecord[w] = i;
          }
        }
      }
      foundHere.insert(foundHere.end(), entry.lines.begin(), entry.lines.end());
      byName.erase(raw);
    }
    for (std::size_t k : foundHere) pending[k].area = n;
    if (otherCase) {
      // Rare: look for those names as written, from the start of the area.
      for (std::size_t k : foundHere) want(pending[k].file.name);
      for (std::uint32_t i = 0; i < records; ++i)
        if (const std::uint32_t id = wanted.find(nameAt(i));
            id != NameTable::kAbsent && firstRecord[id] == kNotSeen)
          firstRecord[id] = i;
    }
    if (!mapIncludes(ctx, map, n)) continue;
    for (const auto* lines : {&byDirectory[n], &foundHere})
      for (std::size_t k : *lines)
        if (const std::uint32_t id = wanted.find(pending[k].file.name);
            id != NameTable::kAbsent && firstRecord[id] != kNotSeen)
          raised.emplace_back(n, firstRecord[id]);
  }

  // Raise the counters in place.  Each area's header file is read in one
  // block and the changed records are written back in a few writes: records
  // lying close together go out in one write together with the few records
  // between them, which are written back exactly as they were just read.
  std::sort(raised.begin(), raised.end());
  std::uint32_t count = 0;
  std::vector<std::uint8_t> headerBytes;
  std::vector<std::uint32_t> changed;  // record positions, ascending
  for (std::size_t at = 0; at < raised.size();) {
    const std::uint32_t n = raised[at].first;
    const std::string headerPath = site.liveName(FdbFile::kHeader, n);
    auto header =
        ctx.files().open(headerPath, radata::kSharedReadWrite).orThrow("filedb/dlcount:open-header");
    headerBytes.resize(radata::fileSize(*header, "filedb/dlcount:size"));
    header->readExact(headerBytes, "filedb/dlcount:read-header");
    const std::uint64_t records = headerBytes.size() / radata::FileHeaderRecord::kSize;
    changed.clear();
    bool warned = false;
    while (at < raised.size() && raised[at].first == n) {
      const std::uint32_t position = raised[at].second;
      std::uint32_t times = 0;
      for (; at < raised.size() && raised[at].first == n && raised[at].second == position; ++at) ++times;
      if (position >= records) {
        if (!warned)
          run::logLine(ctx, "! (" + keyword + ") Area #" + std::to_string(n) +
                                  ": header file shorter than its index file, counter not raised");
        warned = true;
        continue;
      }
      const auto bytes = std::span<std::uint8_t>(headerBytes)
                             .subspan(std::size_t{position} * radata::FileHeaderRecord::kSize,
                                      radata::FileHeaderRecord::kSize);
      auto record = radata::FileHeaderRecord::decode(bytes);
      record.timesDownloaded =
          static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFFu, record.timesDownloaded + times));
      const auto encoded = record.encode();
      std::copy(encoded.begin(), encoded.end(), bytes.begin());
      changed.push_back(position);
      count += times;
    }
    writeChangedRecords(*header, headerBytes, changed);
    // The same number would be shown once per raise; once per area shows it.
    if (!changed.empty()) countArea(ctx, n);
    header->close().orThrow("filedb/dlcount:close");
  }

  if (newLog) storedFirst.assign(recognition);
  full = lineNumber;
  storedLines = static_cast<std::uint16_t>(std::min<std::uint32_t>(lineNumber, 0xFFFF));
  writeFullCounts(ctx, fullCounts);
  run::logLine(ctx, "(" + keyword + ") " + std::to_string(count) +
                          (count == 1 ? " download counter updated" : " download counters updated"));
}

}  // namespace korva::filedb
