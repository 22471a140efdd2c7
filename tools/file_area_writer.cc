/*
 * Builds one file area from its plan: header line records first, then file entries, then files on
 * disk that no record lists. Each entry is planned, given its content and only then appended to
 * the database files, because its size and CRC come from that content. All parts append through
 * one AreaDatabase, which keeps the running description offset, and count what they wrote in one
 * GeneratedArea. They also draw from one SeededRandom, so adding, dropping or reordering a draw
 * changes everything generated after it.
 */
#include "tools/file_area_writer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "korva/radata/file_database.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "platform/local_time.h"
#include "tools/buffered_writer.h"
#include "tools/stored_zip.h"

namespace korva::fixture {
namespace {

using radata::FileHeaderRecord;
using radata::FileIndexRecord;

constexpr std::array<std::string_view, 4> kOtherExtensions = {"TXT", "EXE", "DOC", "GIF"};

DateTime randomTimeOfDay(DateTime day, SeededRandom& rng) {
  day.hour = static_cast<int>(rng.below(24));
  day.minute = static_cast<int>(rng.below(60));
  // DOS stamps hold seconds in steps of two, so only the even values 0 to 58 are drawn and packing
  // loses nothing.
  day.second = static_cast<int>(rng.below(30) * 2);
  return day;
}

std::string multiLineDescription(SeededRandom& rng) {
  std::string text = descriptionLine(rng, 6, 45);
  // One or two further lines, so the text has at least one line break.
  const unsigned more = 1 + rng.below(2);
  for (unsigned i = 0; i < more; ++i) text += "\r\n" + descriptionLine(rng, 5, 45);
  return text;
}

// The bytes of a file entry's file.
std::vector<std::uint8_t> fileContent(std::string_view name, std::string_view description,
                                      std::uint32_t stamp, SeededRandom& rng) {
  const bool zip = name.ends_with(".ZIP");
  std::string body;
  // From 64 to 1563 bytes. Binary files get exactly this length, while text grows by whole lines
  // and may end a little above it.
  const std::size_t length = 64 + rng.below(1500);
  body.reserve(length + 64);
  body += std::string(name) + "\r\n";
  while (body.size() < length) body += descriptionLine(rng, 8) + "\r\n";
  if (zip) {
    std::string diz(description);
    // The description separates its lines with CR LF, the archive member with LF alone: "A\r\nB"
    // becomes "A\nB". The single CR LF at the member's end is added afterwards.
    for (std::size_t p; (p = diz.find("\r\n")) != std::string::npos;) diz.replace(p, 2, "\n");
    std::vector<ZipMember> members{{"FILE_ID.DIZ", diz + "\r\n"}, {"README.TXT", body}};
    return makeStoredZip(members, stamp);
  }
  if (name.ends_with(".EXE") || name.ends_with(".GIF")) {
    std::vector<std::uint8_t> bytes(length);
    // Random bytes first, then the signature over the first of them; the length of at least 64
    // leaves room for either signature.
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng.next());
    if (name.ends_with(".EXE")) {
      bytes[0] = 'M';
      bytes[1] = 'Z';
    } else {
      std::memcpy(bytes.data(), "GIF89a", std::min<std::size_t>(6, bytes.size()));
    }
    return bytes;
  }
  // The remaining extensions, TXT and DOC, get the plain text body.
  return {body.begin(), body.end()};
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
               std::uint32_t stamp) {
  // The file is written and closed before its time is set, since a later write would move the time
  // again.
  writeWholeFile(path, bytes);
  setHostFileStamp(path, stamp);
}

}  // namespace

void setHostFileStamp(const std::filesystem::path& path, std::uint32_t stamp) {
  // A code of zero means success; any other value ends the generation with an exception.
  if (const std::uint16_t code = platform::setHostFileStamp(path.string(), stamp))
    throw std::runtime_error("cannot set the time of " + path.string() + ": DOS error " +
                             std::to_string(code));
}

namespace {

// The header, index and description files of an area, written record by
// record; without a database only the description offsets are counted.
class AreaDatabase {
 public:
  AreaDatabase(const FileAreaPlan& plan, bool writeDatabase, const std::filesystem::path& fileBaseHost) {
    // The three writers then stay empty, and append() only assigns offsets. With a database, the
    // HDR, IDX and TXT directories must already exist, as opening a file does not create them.
    if (!writeDatabase) return;
    const std::string n = std::to_string(plan.number);
    hdr_.emplace(fileBaseHost / "HDR" / ("FDB" + n + ".HDR"));
    idx_.emplace(fileBaseHost / "IDX" / ("FDB" + n + ".IDX"));
    if (plan.writeText) txt_.emplace(fileBaseHost / "TXT" / ("FDB" + n + ".TXT"));
  }

  // Appends the record and its index record, its description at the next
  // offset of the description file.
  void append(FileHeaderRecord& h, const std::string& description) {
    // The offset goes into the record before it is encoded. Each text takes its length plus a
    // closing zero byte: after a first description of 10 characters at offset 0, the next one
    // starts at 11. The count runs on even when no description file is written.
    h.descriptionOffset = static_cast<std::uint32_t>(textOffset_);
    textOffset_ += description.size() + 1;
    // The header and index writers are created together, so this one test covers both.
    if (!hdr_) return;
    h.encode(headerBytes_);
    hdr_->write(headerBytes_);
    radata::makeIndexRecord(h, radata::IndexRule::kByName).encode(indexBytes_);
    idx_->write(indexBytes_);
    if (txt_) {
      txt_->write(description);
      // The zero byte counted in textOffset_ above; without it all later offsets would point too
      // far.
      txt_->put(0);
    }
  }

  // The size of the description file written.
  [[nodiscard]] std::uint64_t descriptionBytes() const { return txt_ ? textOffset_ : 0; }

  // Closing explicitly lets a write failure reach the caller, which the writers' destructors would
  // hide.
  void close() {
    if (hdr_) hdr_->close();
    if (idx_) idx_->close();
    if (txt_) txt_->close();
  }

 private:
  // Empty when the plan leaves that file out.
  std::optional<BufferedWriter> hdr_, idx_, txt_;
  std::uint64_t textOffset_ = 0;
  std::array<std::uint8_t, FileHeaderRecord::kSize> headerBytes_{};
  std::array<std::uint8_t, FileIndexRecord::kSize> indexBytes_{};
};

// Every entry in the result, or the first kSampleEntries.
void keepEntry(const BoardPlan& spec, GeneratedArea& area, GeneratedEntry entry) {
  if (spec.recordEntries || area.entries.size() < kSampleEntries) area.entries.push_back(std::move(entry));
}

std::string headerLineText(const FileAreaPlan& plan, unsigned i) {
  if (i == 0) return "=== " + plan.name + " ===";
  if (i == 1) return "";
  return "Files uploaded by our callers, page " + std::to_string(i - 1);
}

void writeHeaderLines(const FileAreaPlan& plan, const BoardPlan& spec, AreaDatabase& database,
                      GeneratedArea& area) {
  for (unsigned i = 0; i < spec.headerLines; ++i) {
    // No name is assigned, so the record carries only its text and the board's date.
    FileHeaderRecord h;
    const std::string text = headerLineText(plan, i);
    h.uploadDate = packStamp(spec.today);
    database.append(h, text);
    ++area.records;
    ++area.headerLines;
    GeneratedEntry e;
    e.description = text;
    e.uploadDate = h.uploadDate;
    keepEntry(spec, area, std::move(e));
  }
}

// What became of an entry's file.
enum class Fate { kOnDisk, kMarked, kOffline, kMissing };

struct PlannedEntry {
  FileHeaderRecord header;
  std::string name;
  std::string description;
  Fate fate = Fate::kOnDisk;
};

// Entry i of an area: its name, description, uploader, dates, download
// counter and keywords, and its fate (marked or offline in the attributes).
PlannedEntry planEntry(std::uint32_t i, const BoardPlan& spec, const std::vector<std::string>& uploaders,
                       SeededRandom& rng) {
  PlannedEntry entry;
  FileHeaderRecord& h = entry.header;
  const bool zip = rng.percent(spec.zipPercent);
  const std::string_view ext = zip ? "ZIP" : kOtherExtensions[rng.below(kOtherExtensions.size())];
  entry.name = entryFileName(rng, i, ext);
  h.name.assign(entry.name);
  entry.description =
      rng.percent(spec.multiLinePercent) ? multiLineDescription(rng) : descriptionLine(rng, 3 + rng.below(8));
  h.uploader.assign(uploaders.empty() ? std::string("Sysop") : uploaders[rng.below(uploaders.size())]);
  // fileDate <= uploadDate <= lastDownload <= today, at any age.
  const DateTime& today = spec.today;
  // Age in whole days, from 0 up to and including maxAgeDays.
  const int age = static_cast<int>(rng.below(spec.maxAgeDays + 1));
  DateTime uploaded = randomTimeOfDay(addDays(today, -age), rng);
  // An upload of today must not lie after the board's clock. With today at 12:30 the hour is
  // redrawn from 0 to 12, and if it comes out as 12 the next line sets the time to 12:00:00.
  if (age == 0) uploaded.hour = static_cast<int>(rng.below(static_cast<std::uint32_t>(today.hour) + 1)) % 24;
  if (age == 0 && uploaded.hour == today.hour) uploaded.minute = uploaded.second = 0;
  h.uploadDate = packStamp(uploaded);
  // At least one whole day earlier, so the random time of day cannot pass the upload.
  h.fileDate = packStamp(randomTimeOfDay(addDays(uploaded, -static_cast<int>(1 + rng.below(60))), rng));
  h.timesDownloaded = rng.percent(30) ? 0 : static_cast<std::uint16_t>(1 + rng.below(60));
  // The day lies strictly between upload and today: an age of 5 gives 1 to 4 days ago. Ages 0 and
  // 1 have no such day, so lastDownload keeps its default there even when the counter is above
  // zero.
  if (h.timesDownloaded > 0 && age >= 2)
    h.lastDownload =
        packStamp(randomTimeOfDay(addDays(today, -static_cast<int>(1 + rng.below(age - 1))), rng));
  const unsigned keywordCount = rng.below(4);
  for (unsigned k = 0; k < keywordCount; ++k) h.keywords[k].assign(keywordWord(rng));

  // One draw decides among adjacent bands. With 8 percent each, 0 to 7 is marked, 8 to 15 offline,
  // 16 to 23 missing and the rest on disk. If the shares add up to more than 100, the later bands
  // shrink.
  const unsigned fate = rng.below(100);
  if (fate < spec.markedPercent) {
    h.attributes |= FileHeaderRecord::kMarkedForDeletion;
    entry.fate = Fate::kMarked;
  } else if (fate < spec.markedPercent + spec.offlinePercent) {
    h.attributes |= FileHeaderRecord::kOffline;
    entry.fate = Fate::kOffline;
  } else if (fate < spec.markedPercent + spec.offlinePercent + spec.missingPercent) {
    // No attribute records this fate; only the absent file shows it.
    entry.fate = Fate::kMissing;
  }
  return entry;
}

void countFate(Fate fate, GeneratedArea& area) {
  if (fate == Fate::kMarked) ++area.marked;
  if (fate == Fate::kOffline) ++area.offline;
  if (fate == Fate::kMissing) ++area.missing;
}

// The entry's size and CRC-32 from its file's content, and the file in the
// area's directory when its fate keeps it there; without files, a size
// only.  Whether the file is on disk.
bool placeEntryFile(const FileAreaPlan& plan, const BoardPlan& spec, PlannedEntry& entry, SeededRandom& rng) {
  FileHeaderRecord& h = entry.header;
  if (!spec.createFiles) {
    // An invented size from 200 to 400199; the CRC keeps its default, as there is no content to
    // compute it from.
    h.size = 200 + rng.below(400000);
    return false;
  }
  // Content is made for every fate, so the records of absent files still hold the size and CRC of
  // a real one, and the fate does not shift the random draws that follow.
  const auto content = fileContent(entry.name, entry.description, h.fileDate, rng);
  h.size = static_cast<std::uint32_t>(content.size());
  h.crc32 = crc32Of(content.data(), content.size());
  const bool onDisk = entry.fate == Fate::kOnDisk;
  if (onDisk) writeFile(plan.hostDirectory / entry.name, content, h.fileDate);
  return onDisk;
}

void writeFileEntries(const FileAreaPlan& plan, const BoardPlan& spec,
                      const std::vector<std::string>& uploaders, SeededRandom& rng, AreaDatabase& database,
                      GeneratedArea& area) {
  for (std::uint32_t i = 0; i < plan.fileEntries; ++i) {
    PlannedEntry entry = planEntry(i, spec, uploaders, rng);
    countFate(entry.fate, area);
    // Must come before append(), which encodes the size and CRC filled in here.
    const bool onDisk = placeEntryFile(plan, spec, entry, rng);
    const FileHeaderRecord& h = entry.header;
    database.append(entry.header, entry.description);
    ++area.records;
    ++area.fileEntries;
    GeneratedEntry e;
    e.name = entry.name;
    e.description = entry.description;
    e.size = h.size;
    e.uploadDate = h.uploadDate;
    e.fileDate = h.fileDate;
    e.timesDownloaded = h.timesDownloaded;
    e.attributes = h.attributes;
    e.onDisk = onDisk;
    keepEntry(spec, area, std::move(e));
  }
}

void writeOrphanFiles(const FileAreaPlan& plan, const BoardPlan& spec, SeededRandom& rng,
                      GeneratedArea& area) {
  if (!spec.createFiles) return;
  // The letter tells the files of one area apart and repeats after 26. At most three digits of the
  // area number follow, so the stem stays within eight characters: the first file of area 12 is
  // ORPHA12.ZIP.
  for (unsigned i = 0; i < spec.orphanFilesPerArea; ++i) {
    // Names no listed entry can have: the stem ORPH is not one of the
    // entry stems.
    const std::string name = "ORPH" + std::string(1, static_cast<char>('A' + i % 26)) +
                             std::to_string(plan.number % 1000) + ".ZIP";
    const std::string description = "Orphan upload " + descriptionLine(rng, 4);
    const std::uint32_t stamp = packStamp(randomTimeOfDay(addDays(spec.today, -1), rng));
    writeFile(plan.hostDirectory / name, fileContent(name, description, stamp, rng), stamp);
    area.orphanFiles.push_back(name);
  }
}

}  // namespace

GeneratedArea writeFileArea(const FileAreaPlan& plan, const BoardPlan& spec,
                            const std::filesystem::path& fileBaseHost,
                            const std::vector<std::string>& uploaders, SeededRandom& rng) {
  GeneratedArea area;
  area.number = plan.number;
  area.name = plan.name;
  area.dosPath = plan.dosPath;
  area.hostPath = plan.hostDirectory;
  // An unnamed area returns with its number and paths only, before any directory is made or random
  // value drawn.
  if (!plan.named) return area;

  std::filesystem::create_directories(plan.hostDirectory);
  AreaDatabase database(plan, spec.createDatabase, fileBaseHost);
  // Header lines are appended first, which puts them at the top of the listing.
  writeHeaderLines(plan, spec, database, area);
  writeFileEntries(plan, spec, uploaders, rng, database, area);
  writeOrphanFiles(plan, spec, rng, area);
  area.descriptionBytes = database.descriptionBytes();
  database.close();
  // Without a description file the offsets in the records lead nowhere, so the area counts as
  // valid only when both parts were written.
  area.valid = spec.createDatabase && plan.writeText;
  return area;
}

}  // namespace korva::fixture
