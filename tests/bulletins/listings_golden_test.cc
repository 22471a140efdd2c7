// ALLFILE1 and NEWFILE1 compared byte for byte with golden files that
// tests/bulletins/golden/make_listings.py writes from the layout rules for
// the same board (listing_board.tsv).
#include <gtest/gtest.h>

#include "bulletins/listing_board.h"

namespace korva::bulletins::testing {
namespace {

TEST(GoldenListings, AllfilesAndNewfilesListingsMatchTheModelOfTheLayoutRules) {
  BoardRun run;
  putListingBoard(run);
  ASSERT_EQ(run.run({"ALLFILE1", "NEWFILE1"}), 0);
  const std::string lists = run.board.generated().listingDirectory;
  EXPECT_EQ(test::readFileText(run.hostPath(lists + "ALLFILES.LST")), golden("ALLFILE1.LST"));
  EXPECT_EQ(test::readFileText(run.hostPath(lists + "NEWFILES.LST")), golden("NEWFILE1.LST"));
  const auto log = run.korvaLogLines();
  EXPECT_TRUE(test::anyLineHas(log, "(ALLFILE1) Listing created: " + lists + "ALLFILES.LST"));
  EXPECT_TRUE(test::anyLineHas(log, "(NEWFILE1) Listing created: " + lists + "NEWFILES.LST"));
}

}  // namespace
}  // namespace korva::bulletins::testing
