// The archives of the listings, made with the real zip, arj and lha and
// opened by them again; the listing is deleted afterwards only when the
// archive evidently took it.
#include <gtest/gtest.h>

#include "bulletins/listing_board.h"
#include "external/archiving_board.h"

namespace korva::bulletins::testing {
namespace {

using external::testing::ArchivingBoard;
using external::testing::memberText;
using external::testing::openArchive;
namespace fs = std::filesystem;

// Runs listing tasks with archiving configured, then checks on the host which of the listing and
// its archive exist. Each test sets up the archive type, archiver or paths through
// editConfiguration before the run. Where deletion is asked for, a listing that survives shows
// that archiving was not taken as done, as the task itself still returns 0.
const std::string kLists = "C:\\RA\\KORVA\\LISTS\\";

// The parameter serves both as the archive type in the configuration and as the extension of the
// expected file.
class ListingArchive : public ::testing::TestWithParam<std::string> {};

TEST_P(ListingArchive, HoldsTheListingWholeAndTheListingIsDeletedWhenAsked) {
  const std::string type = GetParam();
  ArchivingBoard b;
  putListingBoard(b.run);
  b.run.editConfiguration([&](auto&, auto& r) {
    r.allfilesArchiveType.assign(type);
    r.deleteAllfilesAfterArchive = kYes;
  });
  ASSERT_EQ(b.korva({"ALLFILE1"}), 0);
  const auto archive = b.host(kLists + "ALLFILES." + type);
  ASSERT_TRUE(fs::exists(archive)) << type;
  test::TempDir scratch;
  // Unpacking the member and comparing it with the golden text shows that the archive holds the
  // whole listing, which matters because the original is gone by now.
  EXPECT_EQ(memberText(openArchive(scratch, archive, type), "ALLFILES.LST"), golden("ALLFILE1.LST"));
  EXPECT_FALSE(fs::exists(b.host(kLists + "ALLFILES.LST")));
  EXPECT_TRUE(b.logHas("(ALLFILE1) Listing created: " + kLists + "ALLFILES.LST"));
}

INSTANTIATE_TEST_SUITE_P(RealArchivers, ListingArchive, ::testing::Values("ZIP", "ARJ", "LZH"));

TEST(ListingArchives, AListingIsKeptWhenTheArchiverCannotRun) {
  ArchivingBoard b;
  b.run.editConfiguration([&](auto&, auto& r) {
    r.newfilesArchiveType.assign("PAK");  // no Linux program
    // Deletion is asked for, so the listing is kept because of the archiver and not because of the
    // setting.
    r.deleteNewfilesAfterArchive = kYes;
  });
  ASSERT_EQ(b.korva({"NEWFILE1"}), 0);
  EXPECT_TRUE(fs::exists(b.host(kLists + "NEWFILES.LST")));
  EXPECT_TRUE(b.logHas("No archiver configured for PAK files - " + kLists + "NEWFILES.PAK skipped"));
}

TEST(ListingArchives, AListingIsKeptWhenTheArchiverReportsSuccessWithoutWriting) {
  ArchivingBoard b;
  b.run.editConfiguration([&](auto&, auto& r) {
    // The exit status alone would look like success here, so only the absence of the archive can
    // save the listing.
    r.archivers[3].compressProgram.assign("true");  // ZIP: ends with 0, writes nothing
    r.deleteAllfilesAfterArchive = kYes;
  });
  ASSERT_EQ(b.korva({"ALLFILE1"}), 0);
  EXPECT_TRUE(fs::exists(b.host(kLists + "ALLFILES.LST")));

  // Yesterday's archive is there, but older than the new listing.
  const auto stale = b.host(kLists + "ALLFILES.ZIP");
  test::writeFileText(stale, "yesterday");
  // The date is set back a day so that the leftover archive is clearly older than the listing the
  // second run writes. The mere existence of ALLFILES.ZIP must not count as proof that it was made
  // now.
  fs::last_write_time(stale, fs::last_write_time(stale) - std::chrono::hours(24));
  ASSERT_EQ(b.korva({"ALLFILE1"}), 0);
  EXPECT_TRUE(fs::exists(b.host(kLists + "ALLFILES.LST")));
}

TEST(ListingArchives, NamesAreCutInTheLastComponentOnlyAndAPathWithoutADotGetsTheType) {
  ArchivingBoard b;
  // The dot in the directory name is the trap: cutting EVERYTHING's path at its last dot would
  // give C:\RA\LIST.ZIP, which the last check rules out.
  fs::create_directories(b.host("C:\\RA\\LIST.V2"));
  b.run.editConfiguration([&](auto&, auto& r) {
    // Slots count from 0 and tasks from 1, so slot 1 belongs to ALLFILE2 and slot 2 to ALLFILE3.
    r.allfilesListings[1].assign("C:\\RA\\LIST.V2\\ALL.LST");
    r.runAllfiles[1] = 1;
    r.allfilesListings[2].assign("C:\\RA\\LIST.V2\\EVERYTHING");
    r.runAllfiles[2] = 1;
  });
  ASSERT_EQ(b.korva({"ALLFILE2", "ALLFILE3"}), 0);
  EXPECT_TRUE(fs::exists(b.host("C:\\RA\\LIST.V2\\ALL.ZIP")));
  EXPECT_TRUE(fs::exists(b.host("C:\\RA\\LIST.V2\\EVERYTHING.ZIP")));
  EXPECT_TRUE(fs::exists(b.host("C:\\RA\\LIST.V2\\EVERYTHING")));  // not deleted: the setting is N
  EXPECT_FALSE(fs::exists(b.host("C:\\RA\\LIST.ZIP")));
}

}  // namespace
}  // namespace korva::bulletins::testing
