/*
 * Checks one area in a single walk that reads the header and index files in step, with the
 * description file in memory and the directory's names in a table. checkFileArea looks for
 * leftovers, compares the file sizes, then hands each header record with its index record to
 * AreaWalk::header, which collects what it finds. Afterwards the results are reported by subject:
 * index, descriptions, names, directory. A rebuild of the index comes last, once the check has let
 * go of its own handles.
 */
#include "korva/check/file_database_check.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/path_text.h"
#include "korva/check/directory_names.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/crc.h"
#include "korva/radata/description_window.h"
#include "korva/radata/record_stream.h"
#include "korva/run/archiver_table.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"

namespace korva::check {

namespace {

using radata::FdbFile;
using radata::FileHeaderRecord;
using radata::FileIndexRecord;

constexpr std::size_t kNamesShown = 5;
// Header and index files are read in blocks of this many records.
constexpr std::size_t kBlockRecords = 4096;

std::string areaTag(unsigned n) { return "Area #" + std::to_string(n) + ": "; }

// A file read whole; its buffer is not cleared before the read fills it.
struct WholeFile {
  std::unique_ptr<std::uint8_t[]> buffer;
  std::size_t size = 0;
  // A view into buffer, valid only while this object keeps it. AreaWalk::text is such a view.
  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {buffer.get(), size}; }
};

// Nothing means the open was refused, which the caller turns into a finding. A size that cannot be
// read throws instead.
std::optional<WholeFile> readWhole(platform::FileSystem& files, const std::string& path) {
  auto file = files.open(path, radata::kSharedReadWrite);
  if (!file) return std::nullopt;
  const std::uint64_t size =
      std::move((*file)->size()).orThrow("check/file_database_check:size-in-read-whole");
  WholeFile whole{std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size)),
                  static_cast<std::size_t>(size)};
  (*file)->readExact({whole.buffer.get(), whole.size}, "check/file_database_check:read-in-read-whole");
  return whole;
}

// The plural s goes on the end, so the counted noun must come last in what: 1 gives "1 header
// record", 3 gives "3 header records".
std::string countText(std::size_t n, std::string_view what) {
  return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
}

// A count of names with the first few of them kept for the report.
struct NameCount {
  std::size_t count = 0;
  std::vector<std::string> shown;

  // The count goes on rising after the names stop being kept, so seven names give five and ", ..."
  // in list().
  void add(std::string name) {
    if (count++ < kNamesShown) shown.push_back(std::move(name));
  }
  [[nodiscard]] std::string list() const {
    std::string text;
    for (std::size_t i = 0; i < shown.size(); ++i) text += (i ? ", " : "") + shown[i];
    if (count > kNamesShown) text += ", ...";
    return text;
  }
};

// Findings of one kind: the first few worded in full, into lines that the
// kinds reported together share (so that the lines keep the records'
// order), then how many more.
struct FindingCount {
  std::size_t count = 0;

  // Whether the next finding is one to word in full.
  [[nodiscard]] bool showsNext() const { return count < kNamesShown; }
  // Callers ask showsNext first and pass an empty string once the limit is reached, which saves
  // wording a line that would be dropped here. The question must come before this call, as the
  // call advances the count.
  void add(std::vector<std::string>& lines, std::string line) {
    if (count++ < kNamesShown) lines.push_back(std::move(line));
  }
  // With eight findings, five stand in full and this adds "3 more". The text in more brings its
  // own leading space.
  void reportMore(CheckReport& report, const std::string& tag, std::string_view more) const {
    if (count > kNamesShown) report.finding(tag + std::to_string(count - kNamesShown) + std::string(more));
  }
};

// True when the index record is the one makeIndexRecord gives for the
// header record under one of the rules the tasks use.  Every rule repeats
// the name, date and offset; the checksums are those of the keywords or,
// where a rule leaves them out, all zero.
bool indexMatches(std::span<const std::uint8_t, FileIndexRecord::kSize> indexBytes,
                  const FileHeaderRecord::IndexedFields& header, FileHeaderRecord::Encoded headerBytes) {
  const FileIndexRecord index = *FileIndexRecord::decode(indexBytes);
  if (index.name.text() != header.name.text() || index.uploadDate != header.uploadDate ||
      index.descriptionOffset != header.descriptionOffset)
    return false;
  // All checksums zero is accepted even when the header record has keywords. If a single one is
  // not zero, each of them has to match.
  if (std::all_of(index.keywordCrcs.begin(), index.keywordCrcs.end(), [](std::uint32_t c) { return c == 0; }))
    return true;
  for (std::size_t k = 0; k < FileIndexRecord::kKeywordCount; ++k) {
    // The checksum is taken from the keyword field as encoded in the record, not from its decoded
    // text.
    const auto field =
        headerBytes.subspan(FileHeaderRecord::kKeywordsAt + FileHeaderRecord::kKeywordStride * k)
            .first<CountedString<15>::kEncodedSize>();
    if (index.keywordCrcs[k] != radata::keywordCrc(field)) return false;
  }
  return true;
}

// Words just the first difference, in the order name, description offset, then the rest. The last
// sentence is right only for a record that indexMatches has already refused, since no test here
// leads to it. Records are numbered from 1 in the text, from 0 in i.
std::string mismatchLine(unsigned n, std::size_t i,
                         std::span<const std::uint8_t, FileIndexRecord::kSize> bytes,
                         const FileHeaderRecord::IndexedFields& header) {
  const FileIndexRecord index = *FileIndexRecord::decode(bytes);
  const std::string record = "index record " + std::to_string(i + 1);
  if (index.name.text() != header.name.text())
    return areaTag(n) + record + " names " + index.name.text() + ", header record names " +
           header.name.text();
  if (index.descriptionOffset != header.descriptionOffset)
    return areaTag(n) + record + " (" + header.name.text() + ") points at description " +
           std::to_string(index.descriptionOffset) + ", header record at " +
           std::to_string(header.descriptionOffset);
  return areaTag(n) + record + " (" + header.name.text() +
         ") does not hold the date and keyword checksums of its header record";
}

// What the walk through the header file finds, held until the walk is
// done so that the report keeps its order: index, descriptions, directory.
struct AreaWalk {
  unsigned n = 0;
  std::optional<std::span<const std::uint8_t>> text;  // the description file, when it could be read
  DirectoryNames* directory = nullptr;                // nothing when it could not be listed

  FindingCount indexMismatches;
  std::vector<std::string> indexLines;
  FindingCount outside;
  FindingCount unended;
  // Shared by outside and unended, each with its own limit of five, so it holds at most ten lines,
  // in record order.
  std::vector<std::string> descriptionLines;
  NameCount unsafe;
  NameCount missing;
  // REARC's leftovers: the listed archives of another type than REARC's
  // (upper case), and the listed names of REARC's type.
  std::string rearchiveExtension;
  // Kept until the walk is done, because the record that lists the converted archive may come
  // after the one that lists the old archive.
  std::vector<std::string> otherArchives;
  std::unordered_set<std::string> listedOfRearchiveType;

  // Takes one header record and the index record at the same position. An empty indexBytes means
  // there is none to compare, which is no mismatch here: checkFileArea reports a missing index or
  // a differing count itself.
  void header(std::size_t i, FileHeaderRecord::Encoded bytes, std::span<const std::uint8_t> indexBytes) {
    const auto fields = FileHeaderRecord::decodeIndexedFields(bytes);
    if (indexBytes.size() == FileIndexRecord::kSize) {
      const auto index = indexBytes.first<FileIndexRecord::kSize>();
      if (!indexMatches(index, fields, bytes)) {
        indexMismatches.add(indexLines, indexMismatches.showsNext() ? mismatchLine(n, i, index, fields) : "");
      }
    }
    const std::string name = fields.name.text();
    // Comes before the test for an empty name, so a header line's description is checked too.
    if (text) description(name, fields.descriptionOffset);
    if (name.empty()) return;
    if (!platform::isSafeFileName(name)) unsafe.add(name);
    // markListed must stand before isListable: it has to run for each named record, or the file of
    // a record that is not listable would be counted as unlisted. isListable then decides whether
    // an absent file is worth a note.
    if (directory && !directory->markListed(name) && radata::isListable(bytes)) missing.add(name);
    if (rearchiveExtension.empty()) return;
    const std::string upper = platform::dosUpper(name);
    // The extension is cut out with its dot, the form rearchiveExtension has as well, so ".ARJ" is
    // compared with ".ARJ".
    const auto dot = upper.rfind('.');
    if (dot == std::string::npos || !run::isArchiveName(upper.substr(dot))) return;
    if (upper.substr(dot) == rearchiveExtension)
      listedOfRearchiveType.insert(upper);
    else
      otherArchives.push_back(upper);
  }

  void description(const std::string& name, std::uint32_t offset) {
    const std::string whose = name.empty() ? std::string("a header line") : name;
    // An offset equal to the size is outside too, as no byte lies there. In an empty description
    // file offset 0 passes, while offset 5 is a finding.
    if (offset >= text->size()) {
      if (text->empty() && offset == 0) return;  // no descriptions at all
      outside.add(descriptionLines, outside.showsNext() ? areaTag(n) + "description of " + whose + " at " +
                                                              std::to_string(offset) +
                                                              " lies past the end of the description file (" +
                                                              std::to_string(text->size()) + " bytes)"
                                                        : "");
      return;
    }
    // The search stops at the end of the file: at offset 900 of 1000 bytes it covers 100 bytes at
    // most. A last description without its zero byte is therefore found as well.
    const std::size_t window = std::min<std::size_t>(radata::DescriptionWindow::kSize, text->size() - offset);
    if (std::memchr(text->data() + offset, 0, window)) return;
    unended.add(descriptionLines, unended.showsNext()
                                      ? areaTag(n) + "description of " + whose + " has no zero byte within " +
                                            std::to_string(radata::DescriptionWindow::kSize) + " bytes"
                                      : "");
  }
};

// Temporaries and journals of a rebuild or backup: removed when no live copy
// holds them (a live copy holds its work files open).
void checkLeftovers(const radata::FileDatabaseSite& site, unsigned n, bool repair, CheckReport& report) {
  // A copy at work on the area holds it before it makes its work files.
  std::optional<radata::AreaHold> hold;
  // The hold lasts until the function returns and so covers the removals below. When it is
  // refused, the area's leftovers are not looked at. Without a header file no hold is asked for,
  // and opening each work file is the only test.
  if (site.files.exists(site.liveName(FdbFile::kHeader, n))) {
    hold = radata::AreaHold::take(site.files, site.fileBasePath, n);
    if (!hold) return;
  }
  for (FdbFile kind : {FdbFile::kHeader, FdbFile::kIndex, FdbFile::kText}) {
    for (std::string_view extension : {".TMP", ".JNL", ".BK$", ".BKJ"}) {
      const std::string path = site.fileName(kind, n, extension);
      if (!site.files.exists(path)) continue;
      // Opened just to learn whether another copy has it open, and closed at once so that the
      // handle is gone before the removal.
      auto held = site.files.open(path, {platform::Access::kReadWrite, platform::Share::kCompatibility});
      if (!held) continue;  // a live copy is at work on it
      (void)(*held)->close();
      // Journals are reported but kept even with repair, since the interrupted switch is completed
      // from them.
      if (extension == ".JNL" || extension == ".BKJ") {
        // A switch journal is finished by korva's start-up: leave it there.
        report.finding(areaTag(n) + "switch journal " + path +
                       " of an interrupted run waits for korva's start-up");
        continue;
      }
      report.finding(areaTag(n) + "work file " + path + " of a run that died is left over");
      // The finding above stands even when the removal succeeds. A removal that fails adds no line
      // of its own.
      if (repair && site.files.remove(path)) report.repaired(areaTag(n) + "removed " + path);
    }
  }
}

void rebuildIndex(const radata::FileDatabaseSite& site, unsigned n, const std::string& hdr,
                  CheckReport& report) {
  // Both tests have to pass: the hold must be granted and nobody else may be using the area. The
  // same hold is then handed to AreaRebuild, so the area stays held through the commit.
  auto hold = radata::AreaHold::take(site.files, site.fileBasePath, n);
  if (!hold || radata::isAreaInUse(site, n)) {
    report.finding(areaTag(n) + "in use, index not rebuilt");
    return;
  }
  auto headerFile = site.files.open(hdr, radata::kSharedReadWrite);
  if (!headerFile) {
    report.finding(areaTag(n) + hdr + " cannot be opened");
    return;
  }
  radata::AreaRebuild rebuild(site.files, site.fileBasePath, n, radata::AreaRebuild::Descriptions::kKept,
                              radata::IndexRule::kByName, *hold);
  radata::BlockReader headers(**headerFile, kBlockRecords * FileHeaderRecord::kSize,
                              "check/file_database_check:read-in-rebuild-index");
  while (const auto record = headers.nextRecord<FileHeaderRecord>()) rebuild.addRecord(*record);
  rebuild.commit();
  // Reported after commit has returned, so a commit that throws leaves no "Repaired" line.
  report.repaired(areaTag(n) + "index rebuilt from the header file (" +
                  std::to_string(rebuild.recordCount()) + " records)");
}

}  // namespace

void checkFileArea(const radata::FileDatabaseSite& site, unsigned n, const radata::FileAreaRecord& area,
                   bool repair, CheckReport& report, std::string_view rearchiveType) {
  const std::string hdr = site.liveName(FdbFile::kHeader, n);
  const std::string idx = site.liveName(FdbFile::kIndex, n);
  const std::string txt = site.liveName(FdbFile::kText, n);
  const bool haveHdr = site.files.exists(hdr), haveIdx = site.files.exists(idx),
             haveTxt = site.files.exists(txt);
  // Stands before the early returns, so that work files are reported even where the database
  // itself is absent.
  checkLeftovers(site, n, repair, report);
  if (!haveHdr && !haveIdx && !haveTxt) return;  // an area without a database yet
  for (auto [present, path] : {std::pair{haveHdr, hdr}, std::pair{haveIdx, idx}, std::pair{haveTxt, txt}})
    if (!present) report.finding(areaTag(n) + path + " is missing");
  // Without header records there is nothing to compare the index or descriptions with, and nothing
  // to rebuild the index from.
  if (!haveHdr) return;

  auto headerFile = site.files.open(hdr, radata::kSharedReadWrite);
  if (!headerFile) {
    report.finding(areaTag(n) + hdr + " cannot be opened");
    return;
  }
  const std::uint64_t headerSize =
      radata::fileSize(**headerFile, "check/file_database_check:size-in-check-file-area-1");
  const bool headerWhole = headerSize % FileHeaderRecord::kSize == 0;
  if (!headerWhole)
    report.finding(areaTag(n) + hdr + " ends in a partial record (" + std::to_string(headerSize) + " bytes)");
  // The division drops a partial record at the end, so the walk covers whole records only. The
  // size is taken once, and records appended later are not walked.
  const std::uint64_t headerCount = headerSize / FileHeaderRecord::kSize;

  // Decides on the rebuild at the end. A partial record, a differing count or a mismatched record
  // sets it.
  bool indexWrong = false;
  std::vector<std::string> indexLines;
  std::unique_ptr<platform::File> indexFile;
  std::uint64_t indexCount = 0;
  if (haveIdx) {
    auto opened = site.files.open(idx, radata::kSharedReadWrite);
    if (!opened) {
      // This leaves indexWrong unset: an index that exists but cannot be opened is reported, not
      // rebuilt.
      indexLines.push_back(areaTag(n) + idx + " cannot be opened");
    } else {
      indexFile = std::move(*opened);
      const std::uint64_t indexSize =
          radata::fileSize(*indexFile, "check/file_database_check:size-in-check-file-area-2");
      if (indexSize % FileIndexRecord::kSize != 0) {
        indexLines.push_back(areaTag(n) + idx + " ends in a partial record (" + std::to_string(indexSize) +
                             " bytes)");
        indexWrong = true;
      }
      indexCount = indexSize / FileIndexRecord::kSize;
      if (indexCount != headerCount) {
        indexLines.push_back(areaTag(n) + "index holds " + std::to_string(indexCount) +
                             " records, header file " + std::to_string(headerCount));
        indexWrong = true;
      }
    }
  }
  // text and names must outlive walk, which keeps a view of the one and a pointer to the other.
  std::optional<WholeFile> text;
  if (haveTxt) text = readWhole(site.files, txt);
  const std::string directory = withBackslash(area.filePath.text());
  DirectoryNames names = DirectoryNames::read(site.files, directory);

  AreaWalk walk;
  walk.n = n;
  if (text) walk.text = text->bytes();
  // With a failed listing the pointer stays null. Handing over the empty table would report each
  // listable file as missing.
  walk.directory = names.error() ? nullptr : &names;
  // "arj" becomes ".ARJ". A type that is empty or no archive type leaves rearchiveExtension empty,
  // which switches the search for REARC's leftovers off.
  if (const std::string target = "." + platform::dosUpper(rearchiveType);
      !rearchiveType.empty() && run::isArchiveName(target))
    walk.rearchiveExtension = target;
  radata::BlockReader headers(**headerFile, kBlockRecords * FileHeaderRecord::kSize,
                              "check/file_database_check:read-in-check-file-area-1");
  std::optional<radata::BlockReader> indexes;
  if (indexFile)
    indexes.emplace(*indexFile, kBlockRecords * FileIndexRecord::kSize,
                    platform::ErrorTag("check/file_database_check:read-in-check-file-area-2"));
  for (std::uint64_t i = 0; i < headerCount; ++i) {
    const auto bytes = headers.next(FileHeaderRecord::kSize);
    // The count came from the file's size, so a short read means the file shrank or could not be
    // read. That ends the check with an error, rather than a comparison of incomplete data.
    if (bytes.size() < FileHeaderRecord::kSize)
      platform::throwDosError(platform::dos::kDiskRead, "check/file_database_check:read-in-check-file-area-3",
                              "reading", hdr);
    std::span<const std::uint8_t> index;
    // With 10 header records and 8 index records, the last two get an empty span. Index records
    // beyond the header count are not read, and the finding about the counts stands for both
    // cases.
    if (indexes && i < indexCount) {
      index = indexes->next(FileIndexRecord::kSize);
      if (index.size() < FileIndexRecord::kSize)
        platform::throwDosError(platform::dos::kDiskRead,
                                "check/file_database_check:read-in-check-file-area-4", "reading", idx);
    }
    walk.header(i, bytes.first<FileHeaderRecord::kSize>(), index);
  }

  for (const std::string& line : indexLines) report.finding(line);
  if (indexFile) {
    for (const std::string& line : walk.indexLines) report.finding(line);
    walk.indexMismatches.reportMore(report, areaTag(n), " more index records do not match");
    // Uses the count, not the lines, and must come before the repair test below, which relies on
    // it.
    indexWrong = indexWrong || walk.indexMismatches.count > 0;
  }
  if (haveTxt) {
    if (text) {
      for (const std::string& line : walk.descriptionLines) report.finding(line);
      walk.outside.reportMore(report, areaTag(n), " more descriptions lie past the end");
      walk.unended.reportMore(report, areaTag(n), " more descriptions have no zero byte");
    } else {
      report.finding(areaTag(n) + txt + " cannot be opened");
    }
  }
  if (walk.unsafe.count)
    report.finding(areaTag(n) + countText(walk.unsafe.count, "header record") +
                   " with a name that is no safe file name: " + walk.unsafe.list());
  if (names.error()) {
    report.finding(areaTag(n) + "directory " + directory + " cannot be listed (error " +
                   std::to_string(names.error()) + ")");
  } else {
    if (walk.missing.count)
      report.note(areaTag(n) + countText(walk.missing.count, "listed file") + " missing from " + directory +
                  ": " + walk.missing.list());
    const std::size_t unlisted = names.unlisted();
    if (unlisted) report.note(areaTag(n) + countText(unlisted, "file") + " in " + directory + " not listed");
    // What a REARC that did not finish leaves: the new archive beside the
    // listed old one, not listed itself.  (Looked up after the count of
    // unlisted files, as a look-up marks the name.)
    for (const std::string& name : walk.otherArchives) {
      // With ".ARJ" as the target, GAMES.ZIP gives GAMES.ARJ. A converted name that a record lists
      // is an archive in its own right and is passed over before the directory is asked.
      const std::string converted = name.substr(0, name.rfind('.')) + walk.rearchiveExtension;
      if (!walk.listedOfRearchiveType.count(converted) && names.markListed(converted))
        report.finding(areaTag(n) + converted + " beside the listed " + name +
                       " is not listed: left over from a REARC that did not finish, or a stranger's");
    }
  }
  // A header file that ends in a partial record is no sound source, so the index is then left as
  // it is. A missing index is rebuilt just like a wrong one.
  if (repair && (indexWrong || !haveIdx) && headerWhole) {
    // rebuildIndex tests whether the area is in use and opens the header file again itself, so
    // both handles are released first. The block readers above were given these files and must not
    // be read after this.
    headerFile->reset();
    indexFile.reset();
    rebuildIndex(site, n, hdr, report);
  }
}

}  // namespace korva::check
