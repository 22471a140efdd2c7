// TOPFILE, LOWFILE and FILERPT on generated boards: area selection, valid
// areas, counts checked against what the generator wrote, and the order in
// which the bulletin files are created.
#include <gtest/gtest.h>

#include <filesystem>

#include "bulletins/bulletin_fixture.h"
#include "common/configuration.h"

namespace korva::bulletins::testing {
namespace {

using test::anyLineHas;
using test::textLines;

// Runs the ranking and report tasks on a generated board, then judges them by the files, the log
// and the console they leave. setMap and writeNames must change the board before the run, since
// the tasks read it from there. Afterwards the plain file is cut at fixed columns and trimmed
// strips the padding, so the tests depend on the layout of the tables. A run returns 0 even when a
// bulletin could not be created, so the failure tests look at the log and at which files exist.
std::string trimmed(std::string s) {
  // For a text of blanks only, find_last_not_of gives npos and npos + 1 wraps to 0, so everything
  // is erased; the next line then starts substr at size(), which gives an empty text, where npos
  // would throw.
  s.erase(s.find_last_not_of(' ') + 1);
  return s.substr(s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
}

std::vector<std::string> rankedNames(const std::string& plain) {
  std::vector<std::string> names;
  const auto lines = textLines(plain);
  // The first six lines and the last one frame the table. Writing i + 1 < size() instead of
  // subtracting from size() keeps an empty file from wrapping around to a huge bound.
  for (std::size_t i = 6; i + 1 < lines.size(); ++i) names.push_back(trimmed(lines[i].substr(19, 36)));
  return names;
}

// Makes the selection among areas 1 to `areas` exactly `included`, whatever it was before. Numbers
// above `areas` have no effect.
void setMap(BoardRun& run, std::size_t map, const std::vector<unsigned>& included, unsigned areas) {
  auto& fs = run.files();
  auto bits = readAreaMap(fs, run.configPath(), map, 1);
  for (unsigned n = 1; n <= areas; ++n) {
    const bool want = std::find(included.begin(), included.end(), n) != included.end();
    // The map is changed only by toggling, so an area already in the wanted state must be left
    // alone or it would flip to the opposite.
    if (isAreaIncluded(bits, n, areas) != want) toggleArea(bits, n, areas);
  }
  writeAreaMap(fs, run.configPath(), map, bits);
}

void writeNames(BoardRun& run, unsigned area,
                const std::vector<std::pair<std::string, std::uint16_t>>& files) {
  std::vector<radata::FileHeaderRecord> records;
  for (const auto& [name, downloads] : files) {
    radata::FileHeaderRecord r;
    r.name.assign(name);
    r.timesDownloaded = downloads;
    records.push_back(r);
  }
  test::writeRecords(run.board.fdbFile("HDR", area), records);
}

TEST(FileBulletins, EachTaskTakesOnlyTheAreasOfItsOwnSelection) {
  BoardRun run;
  writeNames(run, 1, {{"ONLYTOP.ZIP", 10}, {"SAME.ZIP", 5}});
  writeNames(run, 2, {{"SAME.ZIP", 7}, {"OTHER.ZIP", 3}});
  // Areas 3 and 4 are in neither selection. Their counts are chosen to show a leak: 9 would rank
  // second among the top files, and 1 would lead the low ones.
  writeNames(run, 3, {{"UNSEL.ZIP", 9}});
  writeNames(run, 4, {{"UNSEL2.ZIP", 1}});
  setMap(run, area_map::kTopFile, {1, 2}, 4);
  setMap(run, area_map::kLowFile, {2}, 4);
  // Both tasks share one run, so a selection carried over from the first would bring ONLYTOP.ZIP
  // into the second list. The top order follows the counts 10, 7, 5, 3; the low order, from area 2
  // alone, 3, 7.
  ASSERT_EQ(run.run({"TOPFILE", "LOWFILE"}), 0);
  // Files of the same name in two areas are two entries.
  EXPECT_EQ(rankedNames(readPair(run, "TOPFILE").plain),
            (std::vector<std::string>{"ONLYTOP.ZIP", "SAME.ZIP", "SAME.ZIP", "OTHER.ZIP"}));
  EXPECT_EQ(rankedNames(readPair(run, "LOWFILE").plain), (std::vector<std::string>{"OTHER.ZIP", "SAME.ZIP"}));
  const auto log = run.korvaLogLines();
  EXPECT_TRUE(anyLineHas(log, "(TOPFILES) Top Files bulletin created"));
  EXPECT_TRUE(anyLineHas(log, "(LOWFILES) Low Files bulletin created"));
  EXPECT_NE(textLines(readPair(run, "LOWFILE").plain)[1].find("Low Files Bulletin"), std::string::npos);
}

TEST(FileBulletins, WithNoAreaSelectedThePairHoldsAnEmptyTable) {
  BoardRun run;
  setMap(run, area_map::kTopFile, {}, 4);
  ASSERT_EQ(run.run({"TOPFILE"}), 0);
  const PairText pair = readPair(run, "TOPFILE");
  // Seven lines are the six that rankedNames skips plus the closing one, with no row between.
  EXPECT_EQ(textLines(pair.plain).size(), 7u);
  EXPECT_TRUE(rankedNames(pair.plain).empty());
  EXPECT_TRUE(anyLineHas(run.korvaLogLines(), "(TOPFILES) Top Files bulletin created"));
}

TEST(FileReport, RowsMatchTheListableEntriesOfEachValidSelectedArea) {
  auto spec = test::Board::smallPlan();
  spec.areas = 6;
  spec.unnamedAreas = {3};  // not a valid area
  BoardRun run(spec);
  // Area 3 is selected on purpose: its absence from the report must come from its missing name,
  // while area 5 is missing because it is not selected.
  setMap(run, area_map::kFileReport, {1, 2, 3, 4, 6}, 6);  // area 5 left out
  ASSERT_EQ(run.run({"FILERPT"}), 0);

  std::vector<std::string> expected;
  std::uint64_t totalFiles = 0, totalBytes = 0;
  for (unsigned n : {1u, 2u, 4u, 6u}) {
    const auto& area = run.board.area(n);
    std::uint64_t files = 0, bytes = 0;
    // An entry counts when it has a name and none of the bits 0, 1, 3 and 5 (0x2B) is set in its
    // attributes. The comma keeps both additions under the one condition.
    for (const auto& e : area.entries)
      if (!e.name.empty() && (e.attributes & 0x2B) == 0) ++files, bytes += e.size;
    expected.push_back(area.name + "|" + std::to_string(files) + "|" + std::to_string(bytes));
    totalFiles += files;
    totalBytes += bytes;
  }
  expected.push_back("Totals|" + std::to_string(totalFiles) + "|" + std::to_string(totalBytes));

  const auto lines = textLines(readPair(run, "FILOVR").plain);
  std::vector<std::string> rows;
  for (const auto& line : lines) {
    // Table rows are 79 characters long and start with the border byte; the heading row has the
    // same shape and is told apart by its text.
    if (line.size() != 79 || line[0] != '\xBA' || line.find("Area Name") != std::string::npos) continue;
    rows.push_back(trimmed(line.substr(2, 44)) + "|" + trimmed(line.substr(48, 13)) + "|" +
                   trimmed(line.substr(63, 15)));
  }
  // Comparing whole vectors also checks the order of the areas, that the totals come last, and
  // that areas 3 and 5 add no row.
  EXPECT_EQ(rows, expected);
  EXPECT_TRUE(anyLineHas(run.korvaLogLines(), "(FILERPT) Report of file areas generated"));
  EXPECT_TRUE(anyLineHas(run.console().lines(), "\xFE Generating overview of file areas"));
  // The colour file starts by clearing the screen.
  EXPECT_EQ(readPair(run, "FILOVR").colour.substr(0, 9), "\033[2J\033[H\r\n");
}

TEST(FileReport, PlainFileComesFirstWhenCreatingThePair) {
  {
    BoardRun run;
    // A directory bearing the bulletin's file name makes creating that file fail.
    std::filesystem::create_directories(run.hostPath(run.board.generated().bulletinDirectory + "FILOVR.asc"));
    ASSERT_EQ(run.run({"FILERPT"}), 0);
    const auto log = run.korvaLogLines();
    EXPECT_TRUE(
        anyLineHas(log, "! (FILERPT) Error creating C:\\RA\\KORVA\\BULLETIN\\FILOVR.ASC - Error code "));
    EXPECT_FALSE(anyLineHas(log, "(FILERPT) Report of file areas generated"));
    // The colour file must not appear, which shows that the task stops at the failed plain file.
    EXPECT_FALSE(run.hostExists(run.board.generated().bulletinDirectory + "FILOVR.ans"));
  }
  {
    BoardRun run;
    std::filesystem::create_directories(run.hostPath(run.board.generated().bulletinDirectory + "FILOVR.ans"));
    ASSERT_EQ(run.run({"FILERPT"}), 0);
    const auto log = run.korvaLogLines();
    EXPECT_TRUE(
        anyLineHas(log, "! (FILERPT) Error creating C:\\RA\\KORVA\\BULLETIN\\FILOVR.ANS - Error code "));
    EXPECT_FALSE(anyLineHas(log, "(FILERPT) Report of file areas generated"));
    // With the colour file blocked, neither the plain file nor the temporary FILOVR.$AS may
    // remain: half a pair is not left behind.
    EXPECT_FALSE(run.hostExists(run.board.generated().bulletinDirectory + "FILOVR.asc"));
    EXPECT_FALSE(run.hostExists(run.board.generated().bulletinDirectory + "FILOVR.$AS"));
  }
}

}  // namespace
}  // namespace korva::bulletins::testing
