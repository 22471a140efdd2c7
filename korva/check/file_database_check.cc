#include "korva/check/file_database_check.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/path_text.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/description_window.h"
#include "korva/run/archiver_table.h"
#include "platform/dos_path.h"

namespace korva::check {

namespace {

using radata::FdbFile;
using radata::FileHeaderRecord;
using radata::FileIndexRecord;

constexpr std::size_t kNamesShown = 5;

std::string areaTag(unsigned n) { return "Area #" + std::to_string(n) + ": "; }

std::optional<std::vector<std::uint8_t>> readWhole(platform::FileSystem& files, const std::string& path) {
  auto file = files.open(path, radata::kSharedReadWrite);
  if (!file) return std::nullopt;
  const std::uint64_t size = std::move((*file)->size()).orThrow("check:size");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  (*file)->readExact(bytes, "check:read");
  return bytes;
}

template <class Record>
std::vector<Record> decodeAll(const std::vector<std::uint8_t>& bytes) {
  std::vector<Record> records;
  records.reserve(bytes.size() / Record::kSize);
  for (std::size_t at = 0;
       const auto record = Record::decode(std::span<const std::uint8_t>(bytes).subspan(at));
       at += Record::kSize)
    records.push_back(*record);
  return records;
}

// True when the index record is the one makeIndexRecord gives for the
// header record under one of the rules the tasks use.
bool indexMatches(const FileIndexRecord& index, const FileHeaderRecord& header) {
  for (radata::IndexRule rule :
       {radata::IndexRule::kByName, radata::IndexRule::kAlways, radata::IndexRule::kZero}) {
    const FileIndexRecord expected = radata::makeIndexRecord(header, rule);
    if (expected.name.text() == index.name.text() && expected.uploadDate == index.uploadDate &&
        expected.descriptionOffset == index.descriptionOffset && expected.keywordCrcs == index.keywordCrcs)
      return true;
  }
  return false;
}

std::string countText(std::size_t n, std::string_view what) {
  return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
}

std::string nameList(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > kNamesShown) text += ", ...";
  return text;
}

// The index compared with the header file; returns whether it needs a
// rebuild.
bool checkIndex(unsigned n, const std::vector<FileHeaderRecord>& headers,
                const std::vector<FileIndexRecord>& indexes, CheckReport& report) {
  bool wrong = false;
  if (headers.size() != indexes.size()) {
    report.finding(areaTag(n) + "index holds " + std::to_string(indexes.size()) + " records, header file " +
                   std::to_string(headers.size()));
    wrong = true;
  }
  std::size_t mismatches = 0;
  const std::size_t common = std::min(headers.size(), indexes.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (indexMatches(indexes[i], headers[i])) continue;
    wrong = true;
    if (++mismatches > kNamesShown) continue;
    const std::string record = "index record " + std::to_string(i + 1);
    if (indexes[i].name.text() != headers[i].name.text())
      report.finding(areaTag(n) + record + " names " + indexes[i].name.text() + ", header record names " +
                     headers[i].name.text());
    else if (indexes[i].descriptionOffset != headers[i].descriptionOffset)
      report.finding(areaTag(n) + record + " (" + headers[i].name.text() + ") points at description " +
                     std::to_string(indexes[i].descriptionOffset) + ", header record at " +
                     std::to_string(headers[i].descriptionOffset));
    else
      report.finding(areaTag(n) + record + " (" + headers[i].name.text() +
                     ") does not hold the date and keyword checksums of its header record");
  }
  if (mismatches > kNamesShown)
    report.finding(areaTag(n) + std::to_string(mismatches - kNamesShown) +
                   " more index records do not match");
  return wrong;
}

void checkDescriptions(unsigned n, const std::vector<FileHeaderRecord>& headers,
                       const std::vector<std::uint8_t>& text, CheckReport& report) {
  std::size_t outside = 0;
  std::size_t unended = 0;
  for (const FileHeaderRecord& h : headers) {
    const std::string whose = h.name.empty() ? std::string("a header line") : h.name.text();
    if (h.descriptionOffset >= text.size()) {
      if (text.empty() && h.descriptionOffset == 0) continue;  // no descriptions at all
      if (++outside <= kNamesShown)
        report.finding(areaTag(n) + "description of " + whose + " at " + std::to_string(h.descriptionOffset) +
                       " lies past the end of the description file (" + std::to_string(text.size()) +
                       " bytes)");
      continue;
    }
    const std::size_t window =
        std::min<std::size_t>(radata::DescriptionWindow::kSize, text.size() - h.descriptionOffset);
    if (!std::memchr(text.data() + h.descriptionOffset, 0, window) && ++unended <= kNamesShown)
      report.finding(areaTag(n) + "description of " + whose + " has no zero byte within " +
                     std::to_string(radata::DescriptionWindow::kSize) + " bytes");
  }
  if (outside > kNamesShown)
    report.finding(areaTag(n) + std::to_string(outside - kNamesShown) +
                   " more descriptions lie past the end");
  if (unended > kNamesShown)
    report.finding(areaTag(n) + std::to_string(unended - kNamesShown) +
                   " more descriptions have no zero byte");
}

void checkDirectory(platform::FileSystem& files, unsigned n, const radata::FileAreaRecord& area,
                    const std::vector<FileHeaderRecord>& headers, std::string_view rearchiveType,
                    CheckReport& report) {
  std::vector<std::string> unsafe;
  for (const FileHeaderRecord& h : headers)
    if (!h.name.empty() && !platform::isSafeFileName(h.name.text())) unsafe.push_back(h.name.text());
  if (!unsafe.empty())
    report.finding(areaTag(n) + countText(unsafe.size(), "header record") +
                   " with a name that is no safe file name: " + nameList(unsafe));

  const std::string directory = withBackslash(area.filePath.text());
  auto found = files.find(platform::joinDosPath(directory, "*.*"),
                          platform::attr::kArchive | platform::attr::kReadOnly | platform::attr::kHidden |
                              platform::attr::kSystem);
  if (!found && found.code() != platform::dos::kNoMoreFiles) {
    report.finding(areaTag(n) + "directory " + directory + " cannot be listed (error " +
                   std::to_string(found.code()) + ")");
    return;
  }
  std::set<std::string> present;
  if (found)
    for (const platform::DirEntry& e : *found)
      if (!(e.attributes & platform::attr::kDirectory)) present.insert(platform::dosUpper(e.name));
  std::set<std::string> listed;
  std::vector<std::string> missing;
  for (const FileHeaderRecord& h : headers) {
    if (h.name.empty()) continue;
    const std::string name = platform::dosUpper(h.name.text());
    listed.insert(name);
    if (radata::isListable(h) && !present.count(name)) missing.push_back(h.name.text());
  }
  if (!missing.empty())
    report.note(areaTag(n) + countText(missing.size(), "listed file") + " missing from " + directory + ": " +
                nameList(missing));
  std::size_t unlisted = 0;
  for (const std::string& name : present) unlisted += listed.count(name) ? 0 : 1;
  if (unlisted) report.note(areaTag(n) + countText(unlisted, "file") + " in " + directory + " not listed");

  // What a REARC that did not finish leaves: the new archive beside the
  // listed old one, not listed itself.
  const std::string target = "." + platform::dosUpper(rearchiveType);
  if (rearchiveType.empty() || !run::isArchiveName(target)) return;
  for (const std::string& name : listed) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || name.substr(dot) == target || !run::isArchiveName(name.substr(dot)))
      continue;
    const std::string converted = name.substr(0, dot) + target;
    if (present.count(converted) && !listed.count(converted))
      report.finding(areaTag(n) + converted + " beside the listed " + name +
                     " is not listed: left over from a REARC that did not finish, or a stranger's");
  }
}

// Temporaries and journals of a rebuild or backup: removed when no live copy
// holds them (a live copy holds its work files open).
void checkLeftovers(const radata::FileDatabaseSite& site, unsigned n, bool repair, CheckReport& report) {
  // A copy at work on the area holds it before it makes its work files.
  std::optional<radata::AreaHold> hold;
  if (site.files.exists(site.liveName(FdbFile::kHeader, n))) {
    hold = radata::AreaHold::take(site.files, site.fileBasePath, n);
    if (!hold) return;
  }
  for (FdbFile kind : {FdbFile::kHeader, FdbFile::kIndex, FdbFile::kText}) {
    for (std::string_view extension : {".TMP", ".JNL", ".BK$", ".BKJ"}) {
      const std::string path = site.fileName(kind, n, extension);
      if (!site.files.exists(path)) continue;
      auto held = site.files.open(path, {platform::Access::kReadWrite, platform::Share::kCompatibility});
      if (!held) continue;  // a live copy is at work on it
      (void)(*held)->close();
      if (extension == ".JNL" || extension == ".BKJ") {
        // A switch journal is finished by korva's start-up: leave it there.
        report.finding(areaTag(n) + "switch journal " + path +
                       " of an interrupted run waits for korva's start-up");
        continue;
      }
      report.finding(areaTag(n) + "work file " + path + " of a run that died is left over");
      if (repair && site.files.remove(path)) report.repaired(areaTag(n) + "removed " + path);
    }
  }
}

void rebuildIndex(const radata::FileDatabaseSite& site, unsigned n,
                  const std::vector<std::uint8_t>& headerBytes, CheckReport& report) {
  auto hold = radata::AreaHold::take(site.files, site.fileBasePath, n);
  if (!hold || radata::isAreaInUse(site, n)) {
    report.finding(areaTag(n) + "in use, index not rebuilt");
    return;
  }
  radata::AreaRebuild rebuild(site.files, site.fileBasePath, n, radata::AreaRebuild::Descriptions::kKept,
                              radata::IndexRule::kByName, *hold);
  for (std::size_t at = 0;
       const auto record = FileHeaderRecord::decode(std::span<const std::uint8_t>(headerBytes).subspan(at));
       at += FileHeaderRecord::kSize)
    rebuild.addRecord(*record);
  rebuild.commit();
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
  checkLeftovers(site, n, repair, report);
  if (!haveHdr && !haveIdx && !haveTxt) return;  // an area without a database yet
  for (auto [present, path] : {std::pair{haveHdr, hdr}, std::pair{haveIdx, idx}, std::pair{haveTxt, txt}})
    if (!present) report.finding(areaTag(n) + path + " is missing");
  if (!haveHdr) return;

  const auto headerBytes = readWhole(site.files, hdr);
  if (!headerBytes) {
    report.finding(areaTag(n) + hdr + " cannot be opened");
    return;
  }
  if (headerBytes->size() % FileHeaderRecord::kSize != 0)
    report.finding(areaTag(n) + hdr + " ends in a partial record (" + std::to_string(headerBytes->size()) +
                   " bytes)");
  const auto headers = decodeAll<FileHeaderRecord>(*headerBytes);

  bool indexWrong = false;
  if (haveIdx) {
    const auto indexBytes = readWhole(site.files, idx);
    if (!indexBytes) {
      report.finding(areaTag(n) + idx + " cannot be opened");
    } else {
      if (indexBytes->size() % FileIndexRecord::kSize != 0) {
        report.finding(areaTag(n) + idx + " ends in a partial record (" + std::to_string(indexBytes->size()) +
                       " bytes)");
        indexWrong = true;
      }
      indexWrong = checkIndex(n, headers, decodeAll<FileIndexRecord>(*indexBytes), report) || indexWrong;
    }
  }
  if (haveTxt) {
    const auto text = readWhole(site.files, txt);
    if (text)
      checkDescriptions(n, headers, *text, report);
    else
      report.finding(areaTag(n) + txt + " cannot be opened");
  }
  checkDirectory(site.files, n, area, headers, rearchiveType, report);
  if (repair && (indexWrong || !haveIdx) && headerBytes->size() % FileHeaderRecord::kSize == 0)
    rebuildIndex(site, n, *headerBytes, report);
}

}  // namespace korva::check
