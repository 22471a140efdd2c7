// KILLORP in whole korva runs on generated boards, by keyword and by its
// configuration flag.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "korva/radata/file_header_record.h"
#include "support/board_run.h"

namespace korva::filedb {
namespace {

using radata::FileHeaderRecord;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The parameter picks how the task gets started: true passes KILLORP to run() as an argument,
// false lists it in the board's enabledTasks and calls run() without arguments. Both ways must
// give the same marks and the same log lines.
class KillOrphansRun : public ::testing::TestWithParam<bool> {};  // by keyword?

TEST_P(KillOrphansRun, EveryVanishedFileIsMarkedAndAnUnlistableDirectoryPassedOver) {
  auto spec = test::Board::smallPlan();
  spec.areas = 3;
  spec.filesPerArea = 30;
  spec.cdromAreas = {3};
  if (!GetParam()) spec.enabledTasks = {"KILLORP"};
  test::Board board(spec);
  // Area 2's disc is not mounted.
  std::filesystem::remove_all(board.area(2).hostPath);
  // Read after the directory is removed and before the run, so that the comparison further down
  // shows that not one record of the skipped area changed.
  const auto area2 = test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", 2));
  test::BoardRun run(board, board.plan().today);
  ASSERT_EQ(GetParam() ? run.run({"KILLORP"}) : run.run(), 0);

  unsigned offlineGone = 0;
  for (unsigned n : {1u, 3u}) {
    const auto& generated = board.area(n).entries;
    const auto records = test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", n));
    ASSERT_EQ(records.size(), generated.size());
    unsigned vanished = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      // An offline entry's file is gone on purpose: it is not marked.
      const bool offline = (generated[i].attributes & FileHeaderRecord::kOffline) != 0;
      // An entry without a name stands for no file, so it can never be gone.
      const bool gone = !generated[i].name.empty() && !generated[i].onDisk && !offline;
      vanished += gone;
      offlineGone += !generated[i].name.empty() && !generated[i].onDisk && offline;
      const bool wasMarked = (generated[i].attributes & FileHeaderRecord::kMarkedForDeletion) != 0;
      // Marks set before the run have to survive it, so a marked record is right either when its
      // file vanished or when the board was generated with the mark.
      EXPECT_EQ((records[i].attributes & FileHeaderRecord::kMarkedForDeletion) != 0, gone || wasMarked)
          << "area " << n << " record " << i << " " << generated[i].name;
    }
    // Without a vanished file in each area the loop above would also pass if KILLORP marked
    // nothing.
    EXPECT_GT(vanished, 0u);
  }
  EXPECT_GT(offlineGone, 0u);  // the board holds offline entries whose files are gone
  EXPECT_EQ(test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", 2)), area2);
  // ElementsAre allows exactly these two lines, so areas 1 and 3 must not add KILLORP lines of
  // their own.
  EXPECT_THAT(run.logLinesWith("(KILLORP)"),
              ElementsAre(HasSubstr("! (KILLORP) Area #2: directory C:\\FILES\\AREA2\\ not found, skipping"),
                          HasSubstr("(KILLORP) Orphaned file entries marked for deletion")));
  EXPECT_THAT(run.console().lines(), Contains(HasSubstr("Marking orphaned files for deletion")));
}

INSTANTIATE_TEST_SUITE_P(BothModes, KillOrphansRun, ::testing::Bool());

}  // namespace
}  // namespace korva::filedb
