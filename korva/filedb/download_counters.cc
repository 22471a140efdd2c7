// DLCOUNT and FREQCOUNT: the download counters of the file database raised
// for every file that RemoteAccess's log (DLCOUNT) or the mailer's log
// (FREQCOUNT) reports as sent since the previous run.
//
// The lines are parsed first; then every index file is read at most once, in
// area order, to find for each line the first area and the first record that
// a line-by-line search would find; then the header records are raised in
// place, each area's raised records read and written back in a few pieces of
// its header file.  A counter stops at 65535.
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

#include "common/configuration.h"
#include "common/keyword_catalogue.h"
#include "common/text.h"
#include "common/whole_file.h"
#include "encoding/bytes.h"
#include "korva/filedb/area_rebuilds.h"
#include "korva/filedb/name_table.h"
#include "korva/filedb/task_support.h"
#include "korva/filedb/tasks.h"
#include "korva/filedb/transfer_line.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "korva/radata/record_stream.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/log_marks.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"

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

// Stores this task's count (slot 0 DLCOUNT, 1 FREQCOUNT) and keeps the
// other as KORVA.CNT holds it now: another copy running the other task at
// the same moment keeps its count.  A lock not had in time is logged and the
// count not stored (the 16-bit count of KORVA.DAT then rules).
void writeFullCount(RunContext& ctx, const std::string& keyword, std::size_t slot, std::uint32_t count) {
  const std::string path = countFilePath(ctx);
  const auto stored = updateFileWhole(
      ctx.files(), ctx.platform.clock, path,
      [&](std::span<const std::uint8_t> present) {
        std::vector<std::uint8_t> bytes(8, 0);
        if (present.size() >= bytes.size()) std::copy_n(present.begin(), bytes.size(), bytes.begin());
        encodeU32(bytes, 4 * slot, count);
        return bytes;
      },
      ".$CN", "filedb/download_counters:write");
  if (!stored) run::logLine(ctx, "! (" + keyword + ") Error occured while updating " + path);
}

// The log's recognition line (DLCOUNT: line 1; FREQCOUNT: line 2); nothing
// when the log cannot be opened (logged by openTextLogged).
std::optional<std::string> readRecognitionLine(RunContext& ctx, const std::string& logPath,
                                               const std::string& openMessage, bool fileRequests) {
  auto log = run::openTextLogged(ctx, logPath, openMessage);
  if (!log) return std::nullopt;
  log->readAsLog();
  std::string line;
  for (int k = 0; k < (fileRequests ? 2 : 1); ++k) {
    line.clear();
    if (!log->readLine(line)) line.clear();
  }
  log->close();
  return line;
}

struct TransferLines {
  std::vector<Pending> pending;  // the files sent, in log order
  std::uint32_t lastLine = 0;    // the number of the last line read
};

// The files sent on the lines after the first `alreadyRead`; nothing when
// the log cannot be opened again.
std::optional<TransferLines> readTransferLines(RunContext& ctx, const std::string& logPath,
                                               const std::string& openMessage, bool fileRequests,
                                               std::uint32_t alreadyRead) {
  auto log = run::openTextLogged(ctx, logPath, openMessage);
  if (!log) return std::nullopt;
  log->readAsLog();
  TransferLines out;
  bool requestFlag = false;
  std::string line;
  while (log->readLine(line)) {
    ++out.lastLine;
    updateRequestFlag(line, requestFlag);
    if (out.lastLine <= alreadyRead) continue;
    if (auto sent = parseTransferLine(line, fileRequests, requestFlag))
      out.pending.push_back({std::move(*sent)});
  }
  log->close();
  return out;
}

// The lines sorted by the way their area is found: by directory, each under
// its area (the first included area whose path ends with the directory);
// by name, under the upper-case name, until an index file shows the area.
struct LinePlaces {
  std::vector<std::vector<std::size_t>> byDirectory;  // by area number
  struct ByNameLines {
    std::vector<std::size_t> lines;
    bool inCapitals = true;  // every line writes the name as its upper-case form
  };
  NameTable byName{1024};
  std::vector<ByNameLines> byNameLines;  // by number in byName
};

LinePlaces placeLines(RunContext& ctx, std::vector<Pending>& pending,
                      const std::vector<std::optional<std::string>>& areaPath,
                      const std::vector<std::uint8_t>& map) {
  LinePlaces places;
  std::unordered_map<std::string_view, std::uint32_t> areaOfDirectory;
  for (unsigned n = 1; n <= ctx.areaCount; ++n)
    if (areaPath[n] && mapIncludes(ctx, map, n))
      for (std::string_view ending : directoryEndings(*areaPath[n])) areaOfDirectory.try_emplace(ending, n);
  places.byDirectory.resize(ctx.areaCount + 1u);
  for (std::size_t k = 0; k < pending.size(); ++k) {
    Pending& p = pending[k];
    if (p.file.byName) {
      std::string upper = upperCase(p.file.name);
      const bool inCapitals = upper == p.file.name;
      const std::uint32_t id = places.byName.insert(upper);
      if (id == places.byNameLines.size()) places.byNameLines.emplace_back();
      auto& entry = places.byNameLines[id];
      entry.lines.push_back(k);
      entry.inCapitals = entry.inCapitals && inCapitals;
      continue;
    }
    const auto it = areaOfDirectory.find(p.file.directory);
    p.area = it == areaOfDirectory.end() ? kNoArea : it->second;
    if (p.area != kNoArea) places.byDirectory[p.area].push_back(k);
  }
  return places;
}

// The names of an area's index records, decoded by the index record's codec
// from the file as read in one block.
std::vector<CountedString<12>> indexNames(platform::FileSystem& files, const std::string& path,
                                          std::vector<std::uint8_t>& bytes) {
  auto index = files.open(path, radata::kSharedReadWrite).orThrow("filedb/download_counters:open-index");
  bytes.resize(radata::fileSize(*index, "filedb/download_counters:size-index"));
  index->readExact(bytes, "filedb/download_counters:read-index");
  index->close().orThrow("filedb/download_counters:close-index");
  constexpr std::size_t kSize = radata::FileIndexRecord::kSize;
  std::vector<CountedString<12>> names;
  names.reserve(bytes.size() / kSize);
  for (std::size_t at = 0; const auto entry = radata::FileIndexRecord::decode(std::span(bytes).subspan(at));
       at += kSize)
    names.push_back(entry->name);
  return names;
}

std::string_view nameView(const CountedString<12>& name) {
  return {reinterpret_cast<const char*>(name.raw().data()) + 1, name.length()};
}

std::uint32_t raiseAreaCounters(RunContext& ctx, const radata::FileDatabaseSite& site,
                                const std::string& keyword, unsigned n,
                                std::span<const std::uint32_t> raised);

// For each line, the first area and the first record that a line-by-line
// search would find, raised once per line; returns the number raised.
// Every index file is read once, in area order, and an area's counters are
// raised before the next area is read: the area is held (radata/area_hold.h)
// from the read of its index to the raise, as another copy's rebuild would
// put other records at the places found.  An area held by another copy is
// skipped ("(<keyword>) Area #n is in use, skipping"), its lines not
// counted; its names still place the by-name lines.  A record is looked up among the names wanted
// in its own area (the by-directory lines that point there) and among the
// by-name lines not yet placed, which leave the table as they get placed.
std::uint32_t raiseFoundCounters(RunContext& ctx, const radata::FileDatabaseSite& site,
                                 const std::string& keyword, const std::vector<std::uint8_t>& map,
                                 const std::vector<std::optional<std::string>>& areaPath,
                                 std::vector<Pending>& pending, LinePlaces& places) {
  std::uint32_t count = 0;
  std::vector<std::uint32_t> raised;
  std::vector<std::uint8_t> indexBytes;
  constexpr std::uint32_t kNotSeen = UINT32_MAX;
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    auto& byDirectory = places.byDirectory[n];
    if (!areaPath[n] || (byDirectory.empty() && places.byName.empty())) continue;
    // The names wanted here, each with the first record that holds it.
    NameTable wanted(byDirectory.size());
    std::vector<std::uint32_t> firstRecord;
    auto want = [&](std::string_view name) {
      const std::uint32_t id = wanted.insert(name);
      if (id == firstRecord.size()) firstRecord.push_back(kNotSeen);
      return id;
    };
    for (std::size_t k : byDirectory) want(pending[k].file.name);
    std::vector<std::size_t> foundHere;
    bool otherCase = false;  // a by-name line found here names the file in other letters
    std::optional<radata::AreaHold> hold;
    if (mapIncludes(ctx, map, n)) hold = holdArea(site, n, keyword, activityLog(ctx));
    const auto names = indexNames(ctx.files(), site.liveName(FdbFile::kIndex, n), indexBytes);
    const auto records = static_cast<std::uint32_t>(names.size());
    for (std::uint32_t i = 0; i < records; ++i) {
      const std::string_view raw = nameView(names[i]);
      const std::uint64_t hash = NameTable::hashOf(raw);
      if (!wanted.empty()) {
        if (const std::uint32_t id = wanted.find(hash, raw);
            id != NameTable::kAbsent && firstRecord[id] == kNotSeen)
          firstRecord[id] = i;
      }
      if (places.byName.empty()) continue;
      const std::uint32_t id = places.byName.find(hash, raw);
      if (id == NameTable::kAbsent) continue;
      // The record raised is the first whose name is the line's name as
      // written (letter case included): this one when it is written so.
      const auto& entry = places.byNameLines[id];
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
      places.byName.erase(raw);
    }
    for (std::size_t k : foundHere) pending[k].area = n;
    if (otherCase) {
      // Rare: look for those names as written, from the start of the area.
      for (std::size_t k : foundHere) want(pending[k].file.name);
      for (std::uint32_t i = 0; i < records; ++i)
        if (const std::uint32_t id = wanted.find(nameView(names[i]));
            id != NameTable::kAbsent && firstRecord[id] == kNotSeen)
          firstRecord[id] = i;
    }
    if (!hold) continue;
    raised.clear();
    for (const auto* lines : {&byDirectory, &foundHere})
      for (std::size_t k : *lines)
        if (const std::uint32_t id = wanted.find(pending[k].file.name);
            id != NameTable::kAbsent && firstRecord[id] != kNotSeen)
          raised.push_back(firstRecord[id]);
    std::sort(raised.begin(), raised.end());
    if (!raised.empty()) count += raiseAreaCounters(ctx, site, keyword, n, raised);
  }
  return count;
}

// Two raised records at most kJoinedRecords apart are read and written back
// in one piece with the records between them, which go back exactly as
// they were just read.
constexpr std::uint32_t kJoinedRecords = 64;

// Raises the counters of one area's records (`raised`, positions ascending
// with repeats, one per line) in place: only the pieces of the header file
// that hold them are read and written back.  Returns the number raised.
std::uint32_t raiseAreaCounters(RunContext& ctx, const radata::FileDatabaseSite& site,
                                const std::string& keyword, unsigned n,
                                std::span<const std::uint32_t> raised) {
  constexpr std::size_t kSize = radata::FileHeaderRecord::kSize;
  auto header = ctx.files()
                    .open(site.liveName(FdbFile::kHeader, n), radata::kSharedReadWrite)
                    .orThrow("filedb/download_counters:open-header");
  const std::uint64_t records = radata::fileSize(*header, "filedb/download_counters:size") / kSize;
  std::uint32_t count = 0;
  bool warned = false;
  std::vector<std::uint8_t> piece;
  for (std::size_t at = 0; at < raised.size();) {
    if (raised[at] >= records) {
      if (!warned)
        run::logLine(ctx, "! (" + keyword + ") Area #" + std::to_string(n) +
                              ": header file shorter than its index file, counter not raised");
      warned = true;
      ++at;
      continue;
    }
    // One piece: the raised records close to each other.
    const std::uint32_t first = raised[at];
    std::size_t end = at;
    std::uint32_t last = first;
    while (end < raised.size() && raised[end] < records && raised[end] - last <= kJoinedRecords)
      last = raised[end++];
    piece.resize(std::size_t{last - first + 1} * kSize);
    header->seek(std::uint64_t{first} * kSize)
        .orThrow("filedb/download_counters:seek-in-raise-area-counters-1");
    header->readExact(piece, "filedb/download_counters:read-header");
    while (at < end) {
      const std::uint32_t position = raised[at];
      std::uint32_t times = 0;
      for (; at < end && raised[at] == position; ++at) ++times;
      const auto bytes = std::span<std::uint8_t>(piece).subspan(std::size_t{position - first} * kSize, kSize);
      std::array<std::uint8_t, kSize> whole{};
      std::copy(bytes.begin(), bytes.end(), whole.begin());
      auto record = radata::FileHeaderRecord::decode(whole);
      record.timesDownloaded =
          static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFFu, record.timesDownloaded + times));
      record.encode(bytes);
      count += times;
    }
    header->seek(std::uint64_t{first} * kSize)
        .orThrow("filedb/download_counters:seek-in-raise-area-counters-2");
    header->writeAll(piece, "filedb/download_counters:write-header");
  }
  // The same number would be shown once per raise; once per area shows it.
  if (count != 0) countArea(ctx, n);
  // The counts are on the disk before KORVA.CNT says they were made.
  header->flush().orThrow("filedb/download_counters:flush");
  header->close().orThrow("filedb/download_counters:close");
  return count;
}

}  // namespace

void runDownloadCount(RunContext& ctx, bool fileRequests) {
  const std::string keyword(fileRequests ? keyword::kFreqCount : keyword::kDlCount);
  run::showStep(ctx, fileRequests ? "Updating Download Counters For File Requests"
                                  : "Updating Download Counters For Downloaded Files");
  const std::string logPath =
      fileRequests ? ctx.configuration.mailerLogFile.text() : ctx.configuration.raLogFile.text();
  const std::string openMessage = "! (" + keyword + ") Error opening " + logPath;

  // A different recognition line means a new log, read from its start.
  const auto recognition = readRecognitionLine(ctx, logPath, openMessage, fileRequests);
  if (!recognition) return;
  auto& storedLines = fileRequests ? ctx.korvaDat.requestLogLines : ctx.korvaDat.downloadLogLines;
  auto& storedFirst = fileRequests ? ctx.korvaDat.requestLogFirstLine : ctx.korvaDat.downloadLogFirstLine;
  const std::uint32_t full = readFullCounts(ctx)[fileRequests ? 1 : 0];
  std::uint32_t alreadyRead = std::min<std::uint32_t>(full, 0xFFFF) == storedLines ? full : storedLines;
  // The same recognition line may begin a new log (one archived and
  // started again the same day): the log no longer holding what was read
  // last time tells it too.
  const run::LogCheck logCheck = run::checkLog(ctx, keyword, logPath);
  const bool newLog = storedFirst.text() != CountedString<255>(*recognition).text() || logCheck.replaced;
  if (newLog) alreadyRead = 0;

  auto lines = readTransferLines(ctx, logPath, openMessage, fileRequests, alreadyRead);
  if (!lines) return;

  // The areas of the run, loaded once.
  const auto site = siteOf(ctx);
  const auto map = taskAreaMap(ctx, fileRequests ? area_map::kFreqCount : area_map::kDlCount);
  std::vector<std::optional<std::string>> areaPath(ctx.areaCount + 1u);
  const auto areas = radata::loadFileAreas(site, ctx.areaCount);
  for (unsigned n = 1; n <= ctx.areaCount; ++n)
    if (areas[n]) areaPath[n] = areas[n]->filePath.text();

  auto places = placeLines(ctx, lines->pending, areaPath, map);
  const std::uint32_t count = raiseFoundCounters(ctx, site, keyword, map, areaPath, lines->pending, places);

  if (newLog) storedFirst.assign(*recognition);
  storedLines = static_cast<std::uint16_t>(std::min<std::uint32_t>(lines->lastLine, 0xFFFF));
  writeFullCount(ctx, keyword, fileRequests ? 1 : 0, lines->lastLine);
  if (logCheck.now) run::rememberLog(ctx, keyword, *logCheck.now);
  run::logLine(ctx, "(" + keyword + ") " + std::to_string(count) +
                        (count == 1 ? " download counter updated" : " download counters updated"));
}

}  // namespace korva::filedb
