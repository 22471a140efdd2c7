// Two copies of korva rebuilding the same area at the same moment: each area
// rebuild holds the area against every other copy from its first read to
// its commit, so the second copy either waits its turn outside the area or
// skips it as in use, and the area always comes out whole, with every
// record pointing at its own description.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "support/board.h"
#include "support/file_bytes.h"

namespace korva::filedb {
namespace {

using radata::FileHeaderRecord;
using radata::FileIndexRecord;

fixture::BoardPlan oneBigArea() {
  auto spec = test::Board::smallPlan();
  spec.areas = 1;
  spec.filesPerArea = 20000;
  spec.createFiles = false;
  spec.users = 2;
  spec.logLines = 4;
  spec.mailerLogLines = 4;
  return spec;
}

// What is wrong with area 1 now, or an empty text: the index matches the
// header record by record, every offset lies in the description file, and
// every entry's description is the one it was generated with.
std::string damageOf(const test::Board& board, const std::map<std::string, std::string>& descriptions) {
  const auto headers = test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", 1));
  const auto indexes = test::readRecords<FileIndexRecord>(board.fdbFile("IDX", 1));
  const std::string text = test::readFileText(board.fdbFile("TXT", 1));
  if (headers.size() != indexes.size())
    return std::to_string(headers.size()) + " header records, " + std::to_string(indexes.size()) +
           " index records";
  std::size_t entries = 0;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const auto& h = headers[i];
    if (indexes[i].name.text() != h.name.text() || indexes[i].descriptionOffset != h.descriptionOffset)
      return "index record " + std::to_string(i) + " does not match its header record";
    if (h.descriptionOffset >= text.size()) return "record " + std::to_string(i) + " points past the text";
    const std::size_t end = text.find('\0', h.descriptionOffset);
    if (end == std::string::npos) return "record " + std::to_string(i) + "'s description has no end";
    if (h.name.empty()) continue;
    ++entries;
    const auto own = descriptions.find(h.name.text());
    if (own == descriptions.end()) return "unknown entry " + h.name.text();
    if (text.compare(h.descriptionOffset, end - h.descriptionOffset, own->second) != 0)
      return h.name.text() + " points at another record's description";
  }
  if (entries == 0) return "no entries left";
  return {};
}

TEST(TwoRuns, RebuildsOfOneAreaAtTheSameMomentLeaveItWhole) {
  const test::Board board(oneBigArea());
  std::map<std::string, std::string> descriptions;
  for (const auto& e : board.area(1).entries)
    if (!e.name.empty()) descriptions[e.name] = e.description;
  ASSERT_EQ(damageOf(board, descriptions), "");

  const std::vector<std::pair<std::string, std::string>> pairs{
      {"ABC", "PACK"}, {"ABC", "ABC"}, {"PACK", "PACK"}, {"PACK", "ABC"}};
  for (int round = 0; round < 20; ++round) {
    const std::string& first = pairs[round % pairs.size()].first;
    const std::string& second = pairs[round % pairs.size()].second;
    SCOPED_TRACE("round " + std::to_string(round) + ": " + first + " and " + second);
    auto one = std::async(std::launch::async, [&] { return board.korva({first}); });
    auto two = std::async(std::launch::async, [&] { return board.korva({second}); });
    for (auto* run : {&one, &two}) {
      const test::ProgramResult r = run->get();
      EXPECT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText;
      EXPECT_EQ(r.stdoutText.find("Runtime error"), std::string::npos) << r.stdoutText;
    }
    ASSERT_FALSE(std::filesystem::exists(board.hostRoot() / "KORVA.ERR"))
        << test::readFileText(board.hostRoot() / "KORVA.ERR");
    ASSERT_EQ(damageOf(board, descriptions), "");
    for (const char* kind : {"HDR", "IDX", "TXT"})
      EXPECT_FALSE(std::filesystem::exists(board.fdbFile(kind, 1).replace_extension(".TMP"))) << kind;
  }
  // How often the second copy found the area held (the runs overlapped).
  int skipped = 0;
  for (const auto& line : test::readLines(board.host(board.generated().korvaLog)))
    if (line.find("Area #1 is in use, skipping") != std::string::npos) ++skipped;
  RecordProperty("areaFoundHeld", skipped);
}

// KILLORP marks records in place while ABC puts them in another order: the
// marks of a KILLORP that ran beside a rebuild are never lost nor put on
// other records.  No area file is on disk, so KILLORP marks every entry
// that is not offline, unless it found the area held.
TEST(TwoRuns, MarksInPlaceBesideARebuildAreNeverLost) {
  auto plan = oneBigArea();
  plan.markedPercent = 0;
  for (int round = 0; round < 4; ++round) {
    const bool orphansFirst = round % 2 == 0;
    SCOPED_TRACE("round " + std::to_string(round) + (orphansFirst ? ": KILLORP first" : ": ABC first"));
    const test::Board board(plan);
    std::map<std::string, std::string> descriptions;
    for (const auto& e : board.area(1).entries)
      if (!e.name.empty()) descriptions[e.name] = e.description;
    auto start = [&](const char* keyword) {
      return std::async(std::launch::async, [&board, keyword] { return board.korva({keyword}); });
    };
    auto first = start(orphansFirst ? "KILLORP" : "ABC");
    auto second = start(orphansFirst ? "ABC" : "KILLORP");
    for (auto* run : {&first, &second}) {
      const test::ProgramResult r = run->get();
      EXPECT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText;
    }
    ASSERT_EQ(damageOf(board, descriptions), "");
    const auto log = test::readLines(board.host(board.generated().korvaLog));
    const bool skipped = std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.find("(KILLORP) Area #1 is in use, skipping") != std::string::npos;
    });
    std::size_t entries = 0, marked = 0;
    for (const auto& h : test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", 1))) {
      // Offline entries are left alone: their files are gone on purpose.
      if (h.name.empty() || (h.attributes & FileHeaderRecord::kOffline)) continue;
      ++entries;
      if (h.attributes & 1) ++marked;
    }
    EXPECT_EQ(marked, skipped ? 0u : entries);
  }
}

}  // namespace
}  // namespace korva::filedb
