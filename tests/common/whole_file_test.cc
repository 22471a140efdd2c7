/*
 * Tests replacing a file as a whole through a temporary beside it, and updating it under a lock
 * shared by all updaters. The fixture puts a four-byte file on a mapped drive, runs the code under
 * test through the drive's file system and then reads the bytes directly from the host. Counting
 * the directory's entries shows whether a temporary was left behind. Waiting is tested without
 * real time: clocks count the pauses, and some act as the other updater from within a pause.
 */
#include "common/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/config_files.h"
#include "platform/dos_error.h"
#include "platform/fault_injecting_file_system.h"

namespace korva {
namespace {

using testing::DriveC;

TEST(TemporaryName, SitsBesideTheFileAndIsNeverTheFileItself) {
  EXPECT_EQ(temporaryNameFor("C:\\RA\\KORVA.CFG", ".$NC"), "C:\\RA\\KORVA.$NC");
  // The dot in the directory's name must not be taken for the start of an extension.
  EXPECT_EQ(temporaryNameFor("C:\\RA.X\\KORVA", ".$NC"), "C:\\RA.X\\KORVA.$NC");
  // The file already has the temporary extension, in other letter case, which on DOS is the same
  // name. The last character is changed to keep the two apart, to $ or, where it is $ already, to
  // ~ as in the next line.
  EXPECT_EQ(temporaryNameFor("C:\\RA\\korva.$nc", ".$NC"), "C:\\RA\\korva.$N$");
  EXPECT_EQ(temporaryNameFor("C:\\RA\\KORVA.$$$", ".$$$"), "C:\\RA\\KORVA.$$~");
}

class WholeFile : public ::testing::Test {
 protected:
  WholeFile() { drive.writeBytes("KORVA.CFG", before); }
  // A temporary that was left behind would show up here as one entry too many.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(drive.root()), {}));
  }
  DriveC drive;
  const std::vector<std::uint8_t> before{1, 2, 3, 4};
  const std::vector<std::uint8_t> after{9, 8, 7};
};

TEST_F(WholeFile, ReplacesTheFileAndLeavesNoTemporary) {
  writeFileWhole(drive.fs(), "C:\\KORVA.CFG", after, ".$NC", "test:step");
  EXPECT_EQ(drive.readBytes("KORVA.CFG"), after);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(WholeFile, AFailureAtAnyStepKeepsTheOldFileAndRemovesTheTemporary) {
  for (auto step : {platform::Operation::kCreate, platform::Operation::kWrite, platform::Operation::kFlush,
                    platform::Operation::kClose, platform::Operation::kRename}) {
    // A new wrapper for each step starts the count afresh, so the first call of that kind is the
    // one that fails. The file needs no restoring between rounds, as each must leave it untouched.
    platform::FaultInjectingFileSystem faulty(drive.fs());
    faulty.failAt(1, platform::dos::kDiskWrite, step);
    EXPECT_THROW(writeFileWhole(faulty, "C:\\KORVA.CFG", after, ".$NC", "test:step"), platform::DosError)
        << platform::operationName(step);
    EXPECT_EQ(drive.readBytes("KORVA.CFG"), before) << platform::operationName(step);
    EXPECT_EQ(entries(), 1u) << platform::operationName(step);
  }
}

// A clock whose pauses are counted and cost nothing.
class CountingClock : public platform::Clock {
 public:
  DateTime now() override { return DateTime{1997, 1, 5, 14, 3, 9, 0, 0}; }
  void pause(int /*milliseconds*/) override { ++pauses; }
  int pauses = 0;
};

// Appends a byte to what the file holds.
FileUpdate appending(std::uint8_t byte) {
  // An update gets the present bytes and returns the complete new contents, not just the addition.
  // For a missing file the present bytes are empty, so appending 7 gives {7}.
  return [byte](std::span<const std::uint8_t> present) {
    std::vector<std::uint8_t> bytes(present.begin(), present.end());
    bytes.push_back(byte);
    return bytes;
  };
}

TEST_F(WholeFile, AnUpdateChangesWhatTheFileHoldsNowAndAMissingFileIsMade) {
  CountingClock clock;
  ASSERT_TRUE(updateFileWhole(drive.fs(), clock, "C:\\KORVA.CFG", appending(5), ".$NC", "test:step"));
  EXPECT_EQ(drive.readBytes("KORVA.CFG"), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  ASSERT_TRUE(updateFileWhole(drive.fs(), clock, "C:\\NEW.DAT", appending(7), ".$ND", "test:step"));
  EXPECT_EQ(drive.readBytes("NEW.DAT"), std::vector<std::uint8_t>{7});
  EXPECT_EQ(entries(), 2u);
  // Nobody held the lock, so neither update had any reason to wait.
  EXPECT_EQ(clock.pauses, 0);
}

// Another updater holds the file's lock: the update waits for it, and gives
// up with 33 and the file unchanged when it is not let go.
TEST_F(WholeFile, AnUpdateWaitsForAnotherUpdatersLock) {
  auto other = std::move(drive.fs().open("C:\\KORVA.CFG")).orThrow("test:step");
  // The lock must be held through a separate open file for the update to run into it, and that
  // file must stay open for as long as the lock is wanted.
  ASSERT_TRUE(other->lockRegion(kUpdateTurnOffset, 1));
  CountingClock clock;
  const auto refused = updateFileWhole(drive.fs(), clock, "C:\\KORVA.CFG", appending(5), ".$NC", "test:step");
  EXPECT_EQ(refused.code(), platform::dos::kLockViolation);
  // More than ten pauses show that it tried repeatedly before giving up.
  EXPECT_GT(clock.pauses, 10);
  EXPECT_EQ(drive.readBytes("KORVA.CFG"), before);
  EXPECT_EQ(entries(), 1u);

  // Let go after a few pauses: the update is made then.
  class ReleasingClock : public CountingClock {
   public:
    explicit ReleasingClock(platform::File& held) : held_(held) {}
    void pause(int ms) override {
      // The base counts first, so the lock goes during the third pause. The next attempt succeeds,
      // which is why exactly 3 pauses are expected.
      CountingClock::pause(ms);
      if (pauses == 3) (void)held_.unlockRegion(kUpdateTurnOffset, 1);
    }

   private:
    platform::File& held_;
  } releasing(*other);
  ASSERT_TRUE(updateFileWhole(drive.fs(), releasing, "C:\\KORVA.CFG", appending(5), ".$NC", "test:step"));
  EXPECT_EQ(releasing.pauses, 3);
  EXPECT_EQ(drive.readBytes("KORVA.CFG"), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}

// The holder replaced the file while this update waited: the update reads
// and changes the new file, not the one it first opened.
TEST_F(WholeFile, AnUpdateThatWaitedReadsTheFileThatReplacedTheOneItWaitedOn) {
  auto other = std::move(drive.fs().open("C:\\KORVA.CFG")).orThrow("test:step");
  ASSERT_TRUE(other->lockRegion(kUpdateTurnOffset, 1));
  class ReplacingClock : public CountingClock {
   public:
    ReplacingClock(platform::FileSystem& fs, platform::File& held) : fs_(fs), held_(held) {}
    void pause(int ms) override {
      CountingClock::pause(ms);
      // Acts once; a further pause must not replace the file a second time.
      if (pauses != 1) return;
      // The new file takes over the name before the old one's lock is let go, so the waiting
      // update gets its turn on a file the name no longer leads to. Using that one would give {1,
      // 2, 3, 4, 5} instead of {6, 6, 5}.
      writeFileWhole(fs_, "C:\\KORVA.CFG", std::vector<std::uint8_t>{6, 6}, ".$NC", "test:step");
      (void)held_.unlockRegion(kUpdateTurnOffset, 1);
    }

   private:
    platform::FileSystem& fs_;
    platform::File& held_;
  } clock(drive.fs(), *other);
  ASSERT_TRUE(updateFileWhole(drive.fs(), clock, "C:\\KORVA.CFG", appending(5), ".$NC", "test:step"));
  EXPECT_EQ(drive.readBytes("KORVA.CFG"), (std::vector<std::uint8_t>{6, 6, 5}));
}

}  // namespace
}  // namespace korva
