// The board of the listing tests: tests/bulletins/golden/listing_board.tsv
// put onto a generated board (area names, header records, descriptions,
// head and foot texts, the age limit and the area maps of ALLFILE1 and
// NEWFILE1).  make_listings.py writes the golden files from the same table.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bulletins/bulletin_fixture.h"
#include "common/configuration.h"
#include "encoding/stamp.h"
#include "korva/radata/file_area_record.h"
#include "korva/radata/file_header_record.h"

namespace korva::bulletins::testing {

// Reads the whole table into maps first, then writes the board from them: area names, header and
// description files, text files, and last the age limit and the two area maps. The first field of
// a row selects its kind, and rows are gathered by area number or file name, so rows of different
// kinds may be mixed freely. Only the order of rows for one area or one text matters. A test calls
// putListingBoard on its BoardRun before it runs a listing task.
inline std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    // An empty field is kept, so "a", tab, tab, "b" gives three fields with "" in the middle, and
    // the field numbers used by the caller stay right.
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// The search resumes behind each inserted character, so a replacement is not scanned again. The
// six characters a\r\nb become four: a, CR, LF, b.
inline std::string unescapeLineBreaks(std::string text) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\\r", "\r"}, {"\\n", "\n"}})
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  return text;
}

// Writes the table onto the board; the listing paths stay the generated
// ones (LISTS\ALLFILES.LST and LISTS\NEWFILES.LST).
inline void putListingBoard(BoardRun& run) {
  std::ifstream in(std::filesystem::path(KORVA_SOURCE_DIR) / "tests/bulletins/golden/listing_board.tsv");
  std::map<std::string, std::string> texts;
  std::map<unsigned, std::string> names;
  std::map<unsigned, std::vector<radata::FileHeaderRecord>> headers;
  std::map<unsigned, std::string> descriptions;
  std::set<unsigned> unselected;
  int ageDays = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto f = splitTabs(line);
    if (f[0] == "text") {
      // Rows with the same file name add up to one file, one line per row in table order.
      texts[f[1]] += f[2] + "\r\n";
    } else if (f[0] == "agedays") {
      ageDays = std::stoi(f[1]);
    } else if (f[0] == "unselected") {
      unselected.insert(static_cast<unsigned>(std::stoul(f[1])));
    } else if (f[0] == "area") {
      names[static_cast<unsigned>(std::stoul(f[1]))] = f[2];
    } else if (f[0] == "file") {
      const auto area = static_cast<unsigned>(std::stoul(f[1]));
      radata::FileHeaderRecord r;
      r.name.assign(f[2]);
      r.size = static_cast<std::uint32_t>(std::stoul(f[3]));
      // The date is cut by position: year at 0, month at 5, day at 8, as in 1996-06-15. The hour
      // is fixed at 12.
      r.fileDate = packStamp(DateTime{std::stoi(f[4].substr(0, 4)), std::stoi(f[4].substr(5, 2)),
                                      std::stoi(f[4].substr(8, 2)), 12});
      r.uploadDate = r.fileDate;
      r.attributes = static_cast<std::uint8_t>(std::stoul(f[5]));
      std::string& txt = descriptions[area];
      // The offset must be taken before the text is appended. After a first description "abc" and
      // its NUL, the second one starts at 4.
      r.descriptionOffset = static_cast<std::uint32_t>(txt.size());
      txt += unescapeLineBreaks(f[6]);
      txt.push_back('\0');
      headers[area].push_back(r);
    }
  }
  // A file that cannot be opened only makes the first getline fail, so the lack of area rows is
  // what reveals it.
  if (names.empty()) throw std::runtime_error("listing_board.tsv not found or empty");

  const auto filesRa = run.hostPath(run.board.generated().filesRa);
  auto areas = test::readRecords<radata::FileAreaRecord>(filesRa);
  // Area numbers start at 1. Number 0 wraps to a huge index, and at() throws for it as for a
  // number past the last record.
  for (const auto& [n, name] : names) areas.at(n - 1).areaName.assign(name);
  test::writeRecords(filesRa, areas);
  for (const auto& [n, records] : headers) {
    test::writeRecords(run.board.fdbFile("HDR", n), records);
    test::writeFileText(run.board.fdbFile("TXT", n), descriptions[n]);
  }
  for (const auto& [name, text] : texts)
    test::writeFileText(run.hostPath(run.board.generated().systemPath + name), text);

  run.editConfiguration(
      [&](auto&, auto& r) { r.newfilesListings[0].ageDays = static_cast<std::uint16_t>(ageDays); });
  auto& fs = run.files();
  for (std::size_t map : {area_map::kAllfile1, area_map::kNewfile1}) {
    auto bits = readAreaMap(fs, run.configPath(), map, 1);
    // The set holds each number once, so a repeated row does not toggle the same area twice.
    for (unsigned n : unselected) toggleArea(bits, n, static_cast<std::uint32_t>(areas.size()));
    writeAreaMap(fs, run.configPath(), map, bits);
  }
}

}  // namespace korva::bulletins::testing
