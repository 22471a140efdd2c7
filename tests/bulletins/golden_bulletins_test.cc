// Bulletins of every kind compared byte for byte with golden files written
// from the layout rules (tests/bulletins/golden/make_golden.py holds the
// same users and areas).
#include <gtest/gtest.h>

#include "bulletins/bulletin_fixture.h"
#include "common/configuration.h"
#include "korva/radata/file_area_record.h"

namespace korva::bulletins::testing {
namespace {

// Has 37 characters, one more than the 36 of the ranked box's name column, so no row can show it
// whole.
const std::string kLongName = "Christopher Maximilian Longname-Smith";

// Each record stands for a case. Ann and Eve tie on uploads and on posts, and Bob ties with the
// long name on uploads. Dee's -2 needs a signed counter, while 65535 posts need an unsigned one.
// The nameless record has 50 uploads, more than anyone but record 0, so its treatment shows at the
// head of a ranking. The order of this list is the order of the records, so moving an entry
// changes the ties and the golden files.
std::vector<TestUser> goldenUsers() {
  // name, handle, uploads, downloads, posts
  return {
      {"Sam Sysop", "", 999, 0, 60000},  // record 0: left out of every ranking
      {"Ann Able", "", 3, 0, 12},       {"Bob Baker", "", 7, 0, 0}, {kLongName, "", 7, 0, 65535},
      {"Dee Dunn", "", -2, 0, 7},       {"", "", 50, 0, 1},         {"Eve East", "", 3, 0, 12},
      {"Fay Ford", "", 0, 0, 3},
  };
}

struct GoldenFile {
  std::string name;
  std::uint32_t size;
  std::uint16_t downloads;
  std::uint8_t attributes;
};

void writeHeaderFile(const BoardRun& run, unsigned area, const std::vector<GoldenFile>& files) {
  std::vector<radata::FileHeaderRecord> records;
  for (const auto& f : files) {
    radata::FileHeaderRecord r;
    r.name.assign(f.name);
    r.size = f.size;
    r.timesDownloaded = f.downloads;
    r.attributes = f.attributes;
    records.push_back(r);
  }
  test::writeRecords(run.board.fdbFile("HDR", area), records);
}

// Reads whole records and changes only the name, so the other settings of each area survive. Names
// go to the areas from the first on; more names than areas makes at() throw.
void renameAreas(const BoardRun& run, const std::vector<std::string>& names) {
  const auto path = run.hostPath(run.board.generated().filesRa);
  auto areas = test::readRecords<radata::FileAreaRecord>(path);
  for (std::size_t i = 0; i < names.size(); ++i) areas.at(i).areaName.assign(names[i]);
  test::writeRecords(path, areas);
}

// By the 0x2B rule of the file report, area 1 has two listable files with 3500 bytes, as the
// nameless entry and GONE.ZIP drop out. Area 2 has two with 8000000000, more than 32 bits can
// hold, and area 4 has none. The same counts stand in the golden files, so both must change
// together.
void setupGoldenAreas(BoardRun& run) {
  renameAreas(run, {"Area One", "Big Area Whose Name Is Far Longer Than Forty-Four Characters",
                    "Unselected Area", "Area Four"});
  writeHeaderFile(
      run, 1, {{"", 0, 0, 0}, {"ONE.ZIP", 1000, 5, 0}, {"GONE.ZIP", 500, 9, 1}, {"TWO.ZIP", 2500, 65535, 0}});
  writeHeaderFile(
      run, 2, {{"HUGE1.ISO", 4000000000u, 1, 0}, {"HUGE2.ISO", 4000000000u, 2, 0}, {"OFF.ISO", 7, 3, 0x20}});
  writeHeaderFile(run, 3, {{"SKIP.ZIP", 123, 99, 0}});
  writeHeaderFile(run, 4, {{"HIDE.TXT", 10, 4, 0x02}, {"ALSO.TXT", 20, 0, 0x08}});
  // Area 3 is taken out of the FILERPT, TOPFILE and LOWFILE selections.
  auto& fs = run.files();
  for (std::size_t map : {area_map::kFileReport, area_map::kTopFile, area_map::kLowFile}) {
    auto bits = readAreaMap(fs, run.configPath(), map, 1);
    // This flips the bit, so it takes area 3 out only because a new board has it selected; a
    // second call on the same board would put it back.
    toggleArea(bits, 3, 4);
    writeAreaMap(fs, run.configPath(), map, bits);
  }
}

void expectPairMatchesGolden(const BoardRun& run, const std::string& name) {
  const PairText pair = readPair(run, name);
  EXPECT_EQ(pair.plain, golden(name + ".asc")) << name << ".asc differs";
  EXPECT_EQ(pair.colour, golden(name + ".ans")) << name << ".ans differs";
}

TEST(GoldenBulletins, TopUploadersWithTiesLongAndEmptyNamesAndNegativeCounters) {
  BoardRun run;
  writeUsers(run, goldenUsers());
  // More than the eight records there are, so the count cuts nothing off and the golden file shows
  // how every user is treated.
  run.editConfiguration([](auto&, auto& r) { r.topLeastUsers = 10; });
  ASSERT_EQ(run.run({"TOPUL"}), 0);
  expectPairMatchesGolden(run, "TOPUL");
}

// The long name's 65535 posts are the highest count and must not make the list of five. Read as a
// signed 16-bit number they would be -1 and come first.
TEST(GoldenBulletins, LowPostersListsTheSmallestFirstAndStopsAtTheConfiguredCount) {
  BoardRun run;
  writeUsers(run, goldenUsers());
  run.editConfiguration([](auto&, auto& r) { r.topLeastUsers = 5; });
  ASSERT_EQ(run.run({"LOWPOST"}), 0);
  expectPairMatchesGolden(run, "LOWPOST");
}

TEST(GoldenBulletins, FileAreaOverviewCountsListableFilesWithTotalsBeyondThirtyTwoBits) {
  BoardRun run;
  setupGoldenAreas(run);
  ASSERT_EQ(run.run({"FILERPT"}), 0);
  expectPairMatchesGolden(run, "FILOVR");
}

// TWO.ZIP's 65535 downloads must lead; taken as signed they would rank last. SKIP.ZIP, with 99,
// would come second if the selection of area 3 were ignored.
TEST(GoldenBulletins, TopFilesRanksUnsignedCountersOfTheSelectedAreas) {
  BoardRun run;
  setupGoldenAreas(run);
  run.editConfiguration([](auto&, auto& r) { r.topLeastFiles = 3; });
  ASSERT_EQ(run.run({"TOPFILE"}), 0);
  expectPairMatchesGolden(run, "TOPFILE");
}

}  // namespace
}  // namespace korva::bulletins::testing
