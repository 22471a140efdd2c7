/*
 * Keeps a three-line note on disk while one archive is being replaced, and puts the area right at
 * a later start if the run died in between. The converting task writes the note before the new
 * archive exists and removes it once the outcome is final. Recovery finds leftover notes, takes
 * the area's hold, parses the bytes and lets settle compare the header record with the archives on
 * disk: the name in the header decides between finishing and undoing. The note is deleted last, so
 * a recovery that throws midway can be repeated.
 */
#include "korva/filedb/rearchive_journal.h"

#include <array>
#include <charconv>

#include "common/whole_file.h"
#include "korva/radata/area_hold.h"
#include "korva/radata/crc.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "platform/dos_path.h"

namespace korva::filedb {
namespace {

using radata::FdbFile;
using radata::FileHeaderRecord;
using radata::FileIndexRecord;

constexpr std::string_view kJournalExtension = ".RCJ";
// The journal's temporary while it is written: ".$RC" (or a variant of it
// with a digit last).
constexpr std::string_view kTemporary = ".$RC";
// Recovery appends "?" to this, so the search finds .$RC as well as the variants that end in a
// digit.
constexpr std::string_view kTemporaryStem = "$R";

// Record i of a file of fixed records; false past its end.
template <std::size_t N>
bool readRecord(platform::File& file, std::uint64_t i, std::array<std::uint8_t, N>& out) {
  file.seek(i * N).orThrow("filedb/rearchive_journal:read-record-1");
  auto got = file.read(out);
  if (!got)
    platform::throwDosError(got.code(), "filedb/rearchive_journal:read-record", "reading", file.dosPath());
  // A short read counts as no record, so a truncated last record is treated like one past the end.
  return *got == N;
}

template <std::size_t N>
void writeRecord(platform::File& file, std::uint64_t i, const std::array<std::uint8_t, N>& bytes) {
  file.seek(i * N).orThrow("filedb/rearchive_journal:write-record-2");
  file.writeAll(bytes, "filedb/rearchive_journal:write-record-3");
  // Flushed at each write, so that the record is handed over before the caller goes on to delete
  // an archive.
  file.flush().orThrow("filedb/rearchive_journal:write-record-4");
}

// The area number of "FDB<n>.RCJ", or 0.
unsigned areaOfJournal(std::string_view name) {
  // Room for one to five digits: FDB12.RCJ has 9 characters, and the 2 between the prefix and the
  // extension give 12. Five digits cannot overflow n. The prefix itself is not compared here; the
  // callers' search patterns supply it.
  if (name.size() <= 3 + kJournalExtension.size() || name.size() > 3 + 5 + kJournalExtension.size()) return 0;
  if (name.substr(name.size() - kJournalExtension.size()) != kJournalExtension) return 0;
  unsigned n = 0;
  for (char c : name.substr(3, name.size() - 3 - kJournalExtension.size())) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

// Syncing the directory after the removal keeps the deleted archive from coming back once the
// journal, which alone could explain it, is gone.
void removeDurably(platform::FileSystem& files, const std::string& path) {
  if (!files.exists(path)) return;
  files.remove(path).orThrow("filedb/rearchive_journal:remove-durably-5");
  syncDirectoryOf(files, path).orThrow("filedb/rearchive_journal:remove-durably-6");
}

// Settles the conversion of one journal; the line to log.
std::string settle(const radata::FileDatabaseSite& site, unsigned n, const RearchiveJournal& journal) {
  auto& files = site.files;
  const std::string area =
      "! Area #" + std::to_string(n) + ": interrupted re-archiving of " + journal.oldName;
  const auto record = radata::loadFileArea(site, n);
  if (!record) return area + " left - the area is gone";
  const std::string directory = record->filePath.text();
  const auto oldPath = platform::joinFileName(directory, journal.oldName);
  const auto newPath = platform::joinFileName(directory, journal.newName);
  if (!oldPath || !newPath) return area + " left - the journal names no file";

  auto header = files.open(site.liveName(FdbFile::kHeader, n), radata::kSharedReadWrite)
                    .orThrow("filedb/rearchive_journal:settle-7");
  auto index = files.open(site.liveName(FdbFile::kIndex, n), radata::kSharedReadWrite)
                   .orThrow("filedb/rearchive_journal:settle-8");
  std::array<std::uint8_t, FileHeaderRecord::kSize> headerBytes{};
  std::array<std::uint8_t, FileIndexRecord::kSize> indexBytes{};
  const bool haveHeader = readRecord(*header, journal.record, headerBytes);
  const bool haveIndex = readRecord(*index, journal.record, indexBytes);
  FileHeaderRecord entry = FileHeaderRecord::decode(headerBytes);
  // Past the end of the header file the buffer is still all zeros, so its decoded name is not used
  // and the record counts as unnamed.
  const std::string listed = haveHeader ? entry.name.text() : std::string();

  // The index record follows the header record: the two were written one
  // after the other.
  auto agreeIndex = [&](const std::string& name) {
    if (!haveIndex) return;
    FileIndexRecord indexed = FileIndexRecord::decode(indexBytes);
    const std::string now = indexed.name.text();
    // An index record with a third name belongs to some other file and is left as it is.
    if (now == name || (now != journal.oldName && now != journal.newName)) return;
    indexed.name.assign(name);
    writeRecord(*index, journal.record, indexed.encode());
  };

  std::string line;
  if (listed == journal.newName && files.exists(*newPath)) {
    // The index is corrected before the old archive goes. With FOO.ARJ in the header and FOO.ZIP
    // still in the index, the index becomes FOO.ARJ first and only then is FOO.ZIP deleted, so
    // neither record names a missing file.
    agreeIndex(journal.newName);
    removeDurably(files, *oldPath);
    line = area + " completed - " + journal.newName + " listed";
  } else if (listed == journal.newName) {
    // The new archive is not there (it is forced to the disk before the
    // record names it, so this is no conversion of ours any more): the
    // record goes back to the old archive while that is there.
    if (!files.exists(*oldPath)) {
      line = area + " left - neither archive is there";
    } else {
      entry.name.assign(journal.oldName);
      // The header already carries the new archive's CRC-32 and size, so both are taken afresh
      // from the old file.
      entry.crc32 = radata::fileCrc(files, *oldPath);
      if (auto old = files.stat(*oldPath)) entry.size = static_cast<std::uint32_t>(old->size);
      writeRecord(*header, journal.record, entry.encode());
      agreeIndex(journal.oldName);
      line = area + " undone - " + journal.newName + " is missing";
    }
  } else if (files.exists(*oldPath)) {
    // The record does not name the new archive: what lies under its name
    // is this conversion's unfinished work.
    agreeIndex(journal.oldName);
    // Asked before the removal, because the log line mentions the new archive only if there was
    // one.
    const bool made = files.exists(*newPath);
    removeDurably(files, *newPath);
    line = area + " undone" + (made ? " - " + journal.newName + " removed" : std::string());
  } else {
    line = area + " left - " + journal.oldName + " is gone and not listed as " + journal.newName;
  }
  // A failed close throws, which keeps the caller from deleting the journal.
  header->close().orThrow("filedb/rearchive_journal:settle-9");
  index->close().orThrow("filedb/rearchive_journal:settle-10");
  return line;
}

}  // namespace

std::string rearchiveJournalName(std::string_view fileBasePath, unsigned area) {
  return radata::fdbFileName(fileBasePath, FdbFile::kHeader, area, kJournalExtension);
}

void beginRearchiveJournal(platform::FileSystem& files, std::string_view fileBasePath, unsigned area,
                           const RearchiveJournal& journal) {
  const std::string text =
      std::to_string(journal.record) + "\r\n" + journal.oldName + "\r\n" + journal.newName + "\r\n";
  writeFileWhole(files, rearchiveJournalName(fileBasePath, area), text, kTemporary,
                 "filedb/rearchive_journal:begin-rearchive-journal-11");
}

void endRearchiveJournal(platform::FileSystem& files, std::string_view fileBasePath, unsigned area) {
  const std::string path = rearchiveJournalName(fileBasePath, area);
  // No directory sync is needed: should the journal reappear after a crash, settle finds the
  // records and archives already in agreement and has nothing left to change.
  if (files.exists(path)) files.remove(path).orThrow("filedb/rearchive_journal:end-rearchive-journal-12");
}

std::optional<RearchiveJournal> parseRearchiveJournal(std::string_view text) {
  std::array<std::string_view, 3> lines;
  for (std::string_view& line : lines) {
    const auto end = text.find("\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    line = text.substr(0, end);
    text.remove_prefix(end + 2);
  }
  // Anything after the third line end makes the whole journal invalid.
  if (!text.empty()) return std::nullopt;
  RearchiveJournal journal;
  const auto [at, error] =
      std::from_chars(lines[0].data(), lines[0].data() + lines[0].size(), journal.record);
  // The number must fill its line: "12x" stops early at the x, and a value too large for the field
  // sets the error.
  if (error != std::errc() || at != lines[0].data() + lines[0].size() || lines[0].empty())
    return std::nullopt;
  journal.oldName = std::string(lines[1]);
  journal.newName = std::string(lines[2]);
  // These names are joined to the area's directory and one of them gets deleted, so they are
  // checked before use. Equal names are refused because finishing would then delete the only
  // archive. Twelve characters is the 8.3 limit.
  if (!platform::isSafeFileName(journal.oldName) || !platform::isSafeFileName(journal.newName) ||
      journal.oldName == journal.newName || journal.oldName.size() > 12 || journal.newName.size() > 12)
    return std::nullopt;
  return journal;
}

std::size_t recoverInterruptedRearchives(const radata::FileDatabaseSite& site, const LogSink& log) {
  auto& files = site.files;
  const std::string directory = radata::fdbDirectory(site.fileBasePath, FdbFile::kHeader);
  // A journal half-written: the conversion had not begun.
  if (auto temporaries =
          files.find(directory + "FDB*." + std::string(kTemporaryStem) + "?", platform::attr::kArchive))
    for (const auto& entry : temporaries.value()) {
      const std::string name = entry.name;
      const auto dot = name.rfind('.');
      // The extension is swapped so that the same parser serves: FDB7.$RC is read as FDB7.RCJ and
      // gives 7.
      const unsigned n = dot == std::string::npos ? 0 : areaOfJournal(name.substr(0, dot) + ".RCJ");
      if (n == 0 || !files.exists(site.liveName(FdbFile::kHeader, n))) continue;
      // Without the hold a live copy may be writing this temporary at the moment, so it stays.
      const auto hold = radata::AreaHold::take(files, site.fileBasePath, n);
      if (hold) (void)files.remove(directory + name);
    }
  auto found = files.find(directory + "FDB*" + std::string(kJournalExtension), platform::attr::kArchive);
  if (!found) return 0;
  std::size_t settled = 0;
  for (const auto& entry : found.value()) {
    const unsigned n = areaOfJournal(entry.name);
    if (n == 0 || !files.exists(site.liveName(FdbFile::kHeader, n))) continue;
    // A live copy converting in this area holds it: its journal is its own.
    const auto hold = radata::AreaHold::take(files, site.fileBasePath, n);
    if (!hold) continue;
    const std::string path = directory + entry.name;
    auto bytes = readFileWhole(files, path);
    // A journal that cannot be read now is kept for a later start, unlike one whose contents are
    // wrong.
    if (!bytes) continue;
    const auto journal =
        parseRearchiveJournal(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (journal) {
      log(settle(site, n, *journal));
    } else {
      log("! Area #" + std::to_string(n) + ": unreadable re-archiving journal removed");
    }
    // Reached also when settle reports the area as left, so a journal is settled once and not
    // logged again at every start.
    files.remove(path).orThrow("filedb/rearchive_journal:recover-interrupted-rearchives-13");
    ++settled;
  }
  return settled;
}

}  // namespace korva::filedb
