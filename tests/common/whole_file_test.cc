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
  EXPECT_EQ(temporaryNameFor("C:\\RA.X\\KORVA", ".$NC"), "C:\\RA.X\\KORVA.$NC");
  EXPECT_EQ(temporaryNameFor("C:\\RA\\korva.$nc", ".$NC"), "C:\\RA\\korva.$N$");
  EXPECT_EQ(temporaryNameFor("C:\\RA\\KORVA.$$$", ".$$$"), "C:\\RA\\KORVA.$$~");
}

class WholeFile : public ::testing::Test {
 protected:
  WholeFile() { drive.writeBytes("KORVA.CFG", before); }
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
    platform::FaultInjectingFileSystem faulty(drive.fs());
    faulty.failAt(1, platform::dos::kDiskWrite, step);
    EXPECT_THROW(writeFileWhole(faulty, "C:\\KORVA.CFG", after, ".$NC", "test:step"), platform::DosError)
        << platform::operationName(step);
    EXPECT_EQ(drive.readBytes("KORVA.CFG"), before) << platform::operationName(step);
    EXPECT_EQ(entries(), 1u) << platform::operationName(step);
  }
}

}  // namespace
}  // namespace korva
