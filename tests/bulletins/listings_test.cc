// ALLFILE and NEWFILE beyond the golden files: disabled slots, areas in
// use, listings that cannot be created, and a listing that is never seen
// half-written.
#include <gtest/gtest.h>

#include <filesystem>

#include "bulletins/listing_board.h"
#include "korva/bulletins/listing_layout.h"
#include "platform/file_system_wrapper.h"

namespace korva::bulletins::testing {
namespace {

// Runs the listing tasks on generated boards and checks the files left on the host and the lines
// in the log, then tests the wrapping and entry layout directly without a board. A board test
// changes the configuration or fills the board first, runs one task, and only then reads the
// results. The tests of a failing or a repeated run also put an old listing in place beforehand,
// to see whether it survives or is replaced.
std::string listingPath(const BoardRun& run, std::string_view name) {
  return run.board.generated().listingDirectory + std::string(name);
}

TEST(Listings, ANotUsedPathInAnyLetterCaseDisablesTheListing) {
  BoardRun run;
  run.editConfiguration([](auto&, auto& r) {
    // The slots are indexed from 0 and the task names count from 1, so index 1 belongs to
    // ALLFILE2.
    r.allfilesListings[1].assign("not Used");
    r.runAllfiles[1] = 1;
  });
  ASSERT_EQ(run.run({"ALLFILE2"}), 0);
  EXPECT_FALSE(test::anyLineHas(run.korvaLogLines(), "(ALLFILE2)"));
  EXPECT_FALSE(std::filesystem::exists(run.hostPath("C:\\RA\\KORVA\\not Used")));
}

TEST(Listings, AListingThatCannotBeCreatedIsLoggedWithTheDosCode) {
  BoardRun run;
  const std::string path = "C:\\RA\\KORVA\\NOSUCHDIR\\ALL.LST";
  run.editConfiguration([&](auto&, auto& r) { r.allfilesListings[2].assign(path); });
  // The run still returns 0; the failure shows only in the log, where 3 is the DOS code for a path
  // not found.
  ASSERT_EQ(run.run({"ALLFILE3"}), 0);
  EXPECT_TRUE(
      test::anyLineHas(run.korvaLogLines(), "! (ALLFILE3) Error creating " + path + " - Error code 3"));
}

TEST(Listings, AnAreaInUseIsLoggedAndListedWithItsBoxAndAnEmptySummary) {
  BoardRun run;
  putListingBoard(run);
  // A node holding the description file deny-none makes the area in use.
  auto held = run.files().open("C:\\RA\\FDB\\TXT\\FDB1.TXT");
  // The handle in held must stay open until the run is over, or area 1 would no longer be in use.
  ASSERT_TRUE(held.ok());
  ASSERT_EQ(run.run({"ALLFILE1"}), 0);
  EXPECT_TRUE(test::anyLineHas(run.korvaLogLines(), "(ALLFILE1) Area #1 is in use, skipping"));
  const auto lines = test::readLines(run.hostPath(listingPath(run, "ALLFILES.LST")));
  EXPECT_TRUE(test::anyLineHas(lines, "\xBA Area One \xBA"));
  EXPECT_TRUE(test::anyLineHas(lines, "Area #1 - Area One has 0 bytes in 0 files"));
  for (const auto& line : lines) EXPECT_FALSE(line.starts_with("ONE.ZIP")) << line;
  EXPECT_TRUE(test::anyLineHas(lines, "HUGE1.ISO"));
  // The total is larger than 4294967295, so it shows that the 32-bit file sizes are summed in a
  // wider type.
  EXPECT_TRUE(test::anyLineHas(lines, "has 8000000000 bytes in 2 files available"));
}

// Fails every write to the listing's temporary file with disk full.
class FullDiskForListings final : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  platform::DosResult<std::unique_ptr<platform::File>> create(std::string_view path,
                                                              platform::OpenMode mode) override {
    auto created = inner().create(path, mode);
    // A failed create is passed on as it is, and a file with another ending is returned unwrapped,
    // so only writes to the temporary listing fail.
    if (!created || !path.ends_with(".$$$")) return created;
    return std::unique_ptr<platform::File>(std::make_unique<Full>(std::move(created.value())));
  }

 private:
  // Overrides write alone: the temporary file is really created on the host, and the test can see
  // whether it was removed afterwards.
  class Full final : public platform::FileWrapper {
   public:
    using FileWrapper::FileWrapper;
    platform::DosStatus write(std::span<const std::uint8_t>) override { return platform::DosStatus(101); }
  };
};

TEST(Listings, ARunThatFailsWhileWritingKeepsTheListingOfTheDayBeforeWhole) {
  BoardRun run;
  putListingBoard(run);
  const auto path = run.hostPath(listingPath(run, "ALLFILES.LST"));
  test::writeFileText(path, "yesterday's listing\r\n");
  FullDiskForListings full(run.files());
  ASSERT_EQ(run.runWords({run.configPath(), "ALLFILE1"}, full), 3);  // the error report ends with 3
  EXPECT_EQ(test::readFileText(path), "yesterday's listing\r\n");
  EXPECT_FALSE(std::filesystem::exists(run.hostPath(listingPath(run, "ALLFILES.$$$"))));
  EXPECT_FALSE(test::anyLineHas(run.korvaLogLines(), "Listing created"));
}

TEST(Listings, TheNewListingReplacesTheOldOneAndLeavesNoTemporaryFile) {
  BoardRun run;
  putListingBoard(run);
  const auto path = run.hostPath(listingPath(run, "ALLFILES.LST"));
  // If the old file were overwritten in place, a shorter listing would leave a tail of x
  // characters, which the comparison of the whole file would show.
  test::writeFileText(path, std::string(100000, 'x'));
  ASSERT_EQ(run.run({"ALLFILE1"}), 0);
  EXPECT_EQ(test::readFileText(path), golden("ALLFILE1.LST"));
  EXPECT_FALSE(std::filesystem::exists(run.hostPath(listingPath(run, "ALLFILES.$$$"))));
}

// An upload keeps the date its file had elsewhere: the newfiles listing
// takes an entry as new by the later of its file date and its upload date,
// and shows the file date.
TEST(Listings, AnOldFileUploadedTodayIsNew) {
  BoardRun run;
  putListingBoard(run);
  auto records = test::readRecords<radata::FileHeaderRecord>(run.board.fdbFile("HDR", 2));
  ASSERT_EQ(records.at(1).name.text(), "HUGE2.ISO");
  records.at(1).uploadDate = packStamp(DateTime{1997, 1, 5, 9});
  test::writeRecords(run.board.fdbFile("HDR", 2), records);
  ASSERT_EQ(run.run({"NEWFILE1"}), 0);
  const auto lines = test::readLines(run.hostPath(listingPath(run, "NEWFILES.LST")));
  EXPECT_TRUE(test::anyLineHas(lines, "HUGE2.ISO   400000000 01-01-1996 Second half of a disc image"));
  EXPECT_TRUE(test::anyLineHas(lines, "HUGE1.ISO"));
  EXPECT_FALSE(test::anyLineHas(lines, "SKIP.ZIP"));
}

// One description and the lines expected from it, in order. An empty description still gives one
// empty piece.
struct WrapCase {
  std::string description;
  std::vector<std::string> pieces;
};

TEST(ListingLayout, DescriptionsWrapAtFortyEightColumns) {
  const std::string w47(47, 'w');
  // A piece holds up to 48 characters, but a run without a blank is cut after 47, so 49 b's give
  // 47 and 2. The 40 c's, a blank and 20 d's make 61 characters, so the break falls on the blank,
  // which is dropped.
  const std::vector<WrapCase> cases = {
      {"", {""}},
      {std::string(48, 'a'), {std::string(48, 'a')}},
      {std::string(49, 'b'), {std::string(47, 'b'), "bb"}},
      {std::string(40, 'c') + " " + std::string(20, 'd'), {std::string(40, 'c'), std::string(20, 'd')}},
      // A rest whose 48th character is a blank loses that blank.
      {"x " + w47 + " " + "tail", {"x", w47, "tail"}},
      // What is left after the last continuation keeps its leading blanks.
      {std::string(47, 'e') + std::string(48, 'f') + "  g",
       {std::string(47, 'e'), std::string(47, 'f'), "f  g"}},
  };
  for (const auto& c : cases) EXPECT_EQ(descriptionPieces(c.description), c.pieces) << c.description;
}

TEST(ListingLayout, EntriesPutSizeAndDateBeforeTheDescriptionInColumnThirtyFour) {
  const auto lines =
      entryLines("VERYLONGNAME.ZIP", sizeAndDate(1234567890u, packStamp(DateTime{1999, 12, 31})),
                 std::string(30, 'a') + " " + std::string(30, 'b'));
  ASSERT_EQ(lines.size(), 2u);
  // The name is cut to 12 characters and the ten-digit size to its first 9. With a blank, the 10
  // characters of the date and another blank that makes 33, so the description starts in column
  // 34.
  EXPECT_EQ(lines[0], "VERYLONGNAME123456789 12-31-1999 " + std::string(30, 'a'));
  EXPECT_EQ(lines[1], std::string(33, ' ') + std::string(30, 'b'));
}

}  // namespace
}  // namespace korva::bulletins::testing
