// DLCOUNT and FREQCOUNT against a line-by-line search on random boards: for
// every line the first area and the first record that searching the areas in
// order would find, on areas whose directories share their ends, with names
// repeated within and across areas and in both letter cases, and with areas
// left out of the task's area map.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "common/configuration.h"
#include "common/text.h"
#include "korva/filedb/transfer_line.h"
#include "korva/radata/file_area_record.h"
#include "korva/radata/file_header_record.h"
#include "support/board_run.h"

namespace korva::filedb {
namespace {

using radata::FileHeaderRecord;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kFileBase = "C:\\RA\\FDB\\";

// Paths whose ends overlap: FILES\AREA1\ is the end of the first two only.
const std::vector<std::string> kAreaPaths = {
    "C:\\FILES\\AREA1\\", "C:\\X\\FILES\\AREA1\\",   "C:\\BBSFILES\\AREA1\\",
    "C:\\FILES\\AREA4\\", "C:\\FILES\\AREA4\\OLD\\", "C:\\FILES\\AREA6\\",
};
const std::vector<std::string> kDirectories = {
    "C:\\FILES\\AREA1\\", "D:\\FILES\\AREA1\\",      "E:\\AREA1\\",
    "C:\\FILES\\AREA4\\", "C:\\FILES\\AREA4\\OLD\\", "C:\\FILES\\AREA6\\",
    "C:\\NOWHERE\\",      "\\FILES\\AREA1\\",        "C:\\BBSFILES\\AREA1\\",
};
// Two names come in both letter cases, because the case decides whether a record is found.
const std::vector<std::string> kNames = {"A.ZIP",    "a.zip", "B.ZIP", "NODE.A12",
                                         "node.a12", "C.ARJ", "Zz.LZH"};

// What the database should hold after the lines so far. Areas count from 1, so element 0 of the
// outer vectors is unused and 0 can mean "no area found".
struct Model {
  std::vector<bool> included;                      // [n]
  std::vector<std::vector<std::string>> names;     // [n][i]
  std::vector<std::vector<std::uint16_t>> counts;  // [n][i]
  // Lines counted in the current pass; the test sets it back to 0 before each run, while `counts`
  // carries on.
  std::uint32_t raised = 0;
};

// The search as one line at a time would do it.
void applyLine(Model& m, const SentFile& f) {
  const unsigned areas = static_cast<unsigned>(kAreaPaths.size());
  unsigned found = 0;
  if (f.byName) {
    // By name, the area is looked for with the upper-case name and without regard to the map. An
    // area that is left out can therefore be found here, and line and search end with it.
    const std::string upper = upperCase(f.name);
    for (unsigned n = 1; n <= areas && !found; ++n)
      if (std::find(m.names[n].begin(), m.names[n].end(), upper) != m.names[n].end()) found = n;
  } else {
    for (unsigned n = 1; n <= areas && !found; ++n)
      if (m.included[n] && pathEndsWithDirectory(kAreaPaths[n - 1], f.directory)) found = n;
  }
  // This matters for the search by name: if the first area with the name is left out, nothing is
  // counted, even when a later included area has the name as well.
  if (!found || !m.included[found]) return;
  // The record must have the name exactly as the line spells it. For "node.a12" and an area that
  // holds just NODE.A12, the area is found above but no record is found here. With repeated names
  // the first record gets the count.
  const auto at = std::find(m.names[found].begin(), m.names[found].end(), f.name);
  if (at == m.names[found].end()) return;
  auto& c = m.counts[found][static_cast<std::size_t>(at - m.names[found].begin())];
  // The sum is made as an int, so 65535 + 1 is 65536 and is cut back to 65535 instead of wrapping
  // to 0.
  c = static_cast<std::uint16_t>(std::min(65535, c + 1));
  // A line whose counter is already at its limit is included, as in the number that the task logs.
  ++m.raised;
}

// Without `fileRequests` the cases are 0 to 2. With it they are 0 to 4, and "Sent" lines come from
// two of the five, mixed with lines that open and close a request, so some fall inside a request
// and some outside.
std::string randomLine(std::mt19937& rng, bool fileRequests) {
  const std::string& name = kNames[rng() % kNames.size()];
  const std::string& dir = kDirectories[rng() % kDirectories.size()];
  switch (rng() % (fileRequests ? 5 : 3)) {
    case 0:
      return "* 15 Jun 12:00 BinkP-SEND: " + name + ", 1234 bytes";
    case 1:
      return fileRequests ? "  FREQ from 1:2/3" : "+ 15-Jun 12:00:01  Download [Zmodem] " + dir + name;
    case 2:
      return fileRequests ? "  Sent " + dir + name + "; 100 bytes"
                          : "+ 15-Jun 12:00:01  Sent-Zmodem " + dir + name;
    case 3:
      return "  Session ended";
    default:
      return "  Sent " + dir + name + "; 100 bytes";
  }
}

// Rewrites the path in the first records of FILES.RA and keeps their other fields. The board must
// have been made with at least as many areas as kAreaPaths has entries, or subspan would reach
// past the end of the bytes.
void setAreaPaths(const test::Board& board) {
  auto bytes = test::readFileBytes(board.host("C:\\RA\\FILES.RA"));
  for (std::size_t k = 0; k < kAreaPaths.size(); ++k) {
    auto span = std::span<std::uint8_t>(bytes).subspan(k * radata::FileAreaRecord::kSize,
                                                       radata::FileAreaRecord::kSize);
    auto record = radata::FileAreaRecord::decode(span).value();
    record.filePath.assign(kAreaPaths[k]);
    record.encode(span);
  }
  test::writeFileBytes(board.host("C:\\RA\\FILES.RA"), bytes);
}

// The parameter is true for FREQCOUNT and false for DLCOUNT.
class CountersAgainstLineByLineSearch : public ::testing::TestWithParam<bool> {};

TEST_P(CountersAgainstLineByLineSearch, RandomBoardsAndLogs) {
  const bool fileRequests = GetParam();
  const std::string keyword = fileRequests ? "FREQCOUNT" : "DLCOUNT";
  const unsigned areas = static_cast<unsigned>(kAreaPaths.size());
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The standard fixes the numbers this generator gives, and they are reduced with % instead of
    // a library distribution, so a seed that fails gives the same board and log elsewhere.
    std::mt19937 rng(seed);
    auto s = test::Board::smallPlan();
    s.areas = areas;
    s.filesPerArea = 2;
    test::Board board(s);
    test::BoardRun run(board, board.plan().today);
    setAreaPaths(board);

    Model m;
    m.included.assign(areas + 1, true);
    m.names.resize(areas + 1);
    m.counts.resize(areas + 1);
    const auto config = board.generated().korvaConfig;
    const auto header = loadConfiguration(run.files(), config).orThrow("test:config").header;
    // The map must have the length that the configuration header gives, which may be more than
    // these areas need.
    std::vector<std::uint8_t> map(header.areaMapBytes, 0);
    for (unsigned n = 1; n <= areas; ++n) {
      m.included[n] = rng() % 4 != 0;
      // One bit for an area, lowest bit first: area 6 is bit 5 of byte 0, or 0x20.
      if (m.included[n]) map[(n - 1) / 8] |= static_cast<std::uint8_t>(1u << ((n - 1) % 8));
      std::vector<testing::Entry> entries;
      // Zero to six records, so an area may also be empty.
      for (unsigned i = rng() % 7; i > 0; --i) {
        testing::Entry e;
        e.name = rng() % 8 == 0 ? "" : kNames[rng() % kNames.size()];  // a header line now and then
        // One in five starts a step below the limit: the first hit reaches 65535 and a second has
        // to stay there.
        e.timesDownloaded = rng() % 5 == 0 ? 65534 : static_cast<std::uint16_t>(rng() % 3);
        m.names[n].push_back(e.name);
        m.counts[n].push_back(e.timesDownloaded);
        entries.push_back(e);
      }
      testing::writeAreaDatabase(board.hostRoot(), kFileBase, n, entries);
    }
    // The two tasks have separate maps; the one written must belong to the keyword under test.
    writeAreaMap(run.files(), config, fileRequests ? area_map::kFreqCount : area_map::kDlCount, map);

    // Two runs: the whole log, then only the lines added to it.
    const std::string logPath = fileRequests ? "C:\\FD\\FD.LOG" : "C:\\RA\\RA.LOG";
    // The request log starts with two plain lines because FREQCOUNT recognises a log by its second
    // line.
    std::string log =
        fileRequests ? "first line\r\nsecond line\r\n" : "----------  Sat 15 Jun 96, RemoteAccess 2.00\r\n";
    // The flag lives across both passes: a request opened late in the first forty lines still
    // applies to lines that the second run reads, although that run starts after the opening line.
    bool flag = false;
    if (fileRequests) updateRequestFlag("first line", flag), updateRequestFlag("second line", flag);
    for (int pass = 0; pass < 2; ++pass) {
      m.raised = 0;
      for (int k = 0; k < 40; ++k) {
        const std::string line = randomLine(rng, fileRequests);
        log += line + "\r\n";
        // The flag is brought up to date with all lines, also those that name no file, since these
        // open and close requests.
        updateRequestFlag(line, flag);
        if (auto f = parseTransferLine(line, fileRequests, flag)) applyLine(m, *f);
      }
      test::writeFileText(board.host(logPath), log);
      ASSERT_EQ(run.run({keyword}), 0);
      // Areas left out of the map are compared as well, which shows that their counters stayed as
      // written.
      for (unsigned n = 1; n <= areas; ++n) {
        std::vector<std::uint16_t> counts;
        for (const auto& r : test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", n)))
          counts.push_back(r.timesDownloaded);
        EXPECT_EQ(counts, m.counts[n]) << "area " << n << " pass " << pass;
      }
      // The singular is for exactly 1; 0 takes the plural.
      const std::string word = m.raised == 1 ? " download counter updated" : " download counters updated";
      // The log grows with the runs, so the last line is the one of this pass. The keyword
      // directly before the number keeps 1 from matching 11.
      EXPECT_THAT(run.logLinesWith("(" + keyword + ")").back(),
                  HasSubstr("(" + keyword + ") " + std::to_string(m.raised) + word));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DlCountAndFreqCount, CountersAgainstLineByLineSearch, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FreqCount" : "DlCount"; });

// A file in the directories of two areas is counted in the first included
// one only; with that area left out of the map, in the next.
TEST(DownloadCounters, AFileInTwoAreasDirectoriesRaisesTheFirstIncludedArea) {
  auto s = test::Board::smallPlan();
  s.areas = static_cast<std::uint32_t>(kAreaPaths.size());
  test::Board board(s);
  test::BoardRun run(board, board.plan().today);
  setAreaPaths(board);
  for (unsigned n = 1; n <= 3; ++n)
    testing::writeAreaDatabase(board.hostRoot(), kFileBase, n, {{"A.ZIP", ""}});
  const std::string line = "+ 15-Jun 12:00:01  Download [Zmodem] D:\\FILES\\AREA1\\A.ZIP";
  test::writeFileText(board.host("C:\\RA\\RA.LOG"), "first\r\n" + line + "\r\n");
  ASSERT_EQ(run.run({"DLCOUNT"}), 0);
  // Reads the file anew at each call, so it shows what the latest run left on disk.
  auto count = [&](unsigned n) {
    return test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", n))[0].timesDownloaded;
  };
  EXPECT_EQ(count(1), 1);
  EXPECT_EQ(count(2), 0);
  EXPECT_EQ(count(3), 0);  // C:\BBSFILES\AREA1\ does not end with FILES\AREA1\ at a boundary

  const auto config = board.generated().korvaConfig;
  const auto header = loadConfiguration(run.files(), config).orThrow("test:config").header;
  std::vector<std::uint8_t> map(header.areaMapBytes, 0xFF);
  // 0xFE: bit 0, area 1, is off and the other areas stay included.
  map[0] = static_cast<std::uint8_t>(~1u);
  writeAreaMap(run.files(), config, area_map::kDlCount, map);
  // The first line has to differ, or the task would take this for the log it has read to the end
  // and count nothing.
  test::writeFileText(board.host("C:\\RA\\RA.LOG"), "another first\r\n" + line + "\r\n");
  ASSERT_EQ(run.run({"DLCOUNT"}), 0);
  EXPECT_EQ(count(1), 1);
  EXPECT_EQ(count(2), 1);
  EXPECT_THAT(run.logLinesWith("(DLCOUNT)").back(), HasSubstr("(DLCOUNT) 1 download counter updated"));
}

// Lines that name a directory but no file raise nothing, not even the
// counter of a header line (whose name is empty as well).
TEST(DownloadCounters, ALineNamingNoFileRaisesNoHeaderLine) {
  auto s = test::Board::smallPlan();
  s.areas = 1;
  test::Board board(s);
  test::BoardRun run(board, board.plan().today);
  testing::writeAreaDatabase(board.hostRoot(), kFileBase, 1, {{"", "-- Header --"}, {"A.ZIP", ""}});
  // One line for each way of naming a file, by directory and by name, both with the name empty.
  // Compared as it stands, such a name would equal that of record 0.
  test::writeFileText(board.host("C:\\RA\\RA.LOG"),
                      "first\r\n+ 15-Jun 12:00:01  Download [Zmodem] C:\\FILES\\AREA1\\\r\n"
                      "* 15 Jun 12:00 BinkP-SEND: , 1234 bytes\r\n");
  ASSERT_EQ(run.run({"DLCOUNT"}), 0);
  const auto h = test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", 1));
  EXPECT_EQ(h[0].timesDownloaded, 0);
  EXPECT_EQ(h[1].timesDownloaded, 0);
  EXPECT_THAT(run.logLinesWith("(DLCOUNT)").back(), HasSubstr("(DLCOUNT) 0 download counters updated"));
}

}  // namespace
}  // namespace korva::filedb
