#include "korva/radata/record_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/file_system_wrapper.h"
#include "platform/host_file_system.h"
#include "support/temp_dir.h"

namespace korva::radata {
namespace {

// A host file that records the write-back requests it passes on.
class CountingFile final : public platform::FileWrapper {
 public:
  using FileWrapper::FileWrapper;
  void startWriteBack(std::uint64_t offset, std::uint64_t length) override {
    ranges.emplace_back(offset, length);
    FileWrapper::startWriteBack(offset, length);
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
};

TEST(BlockWriter, StartsWriteBackOfEachStepWrittenOnlyWhenToldToAndWritesTheSameBytes) {
  test::TempDir tmp;
  platform::DriveMap drives;
  drives.map('C', tmp.path().string());
  platform::HostFileSystem files(drives);
  // 20 MiB in pieces of 194 bytes, through blocks of 1 MiB, and one piece
  // of 7 MiB, larger than a block, that goes out directly.
  std::vector<std::uint8_t> piece(194);
  std::vector<std::uint8_t> large(7 << 20, 0x5A);
  std::string expected;
  for (const bool early : {false, true}) {
    const std::string name = early ? "C:\\EARLY.DAT" : "C:\\HOST.DAT";
    CountingFile file(files.create(name).orThrow("test:create"));
    BlockWriter writer(file, 1 << 20, "test:write");
    if (early) writer.startWriteBackEvery(8 << 20);
    std::string written;
    for (std::size_t i = 0; written.size() < (20u << 20); ++i) {
      for (std::size_t k = 0; k < piece.size(); ++k) piece[k] = static_cast<std::uint8_t>(i + k);
      writer.write(piece);
      written.append(piece.begin(), piece.end());
    }
    writer.write(large);
    written.append(large.begin(), large.end());
    writer.flush();
    ASSERT_EQ(file.close().code(), 0);
    if (!early) {
      EXPECT_TRUE(file.ranges.empty());
    } else {
      // A request once 8 MiB have gone out since the last: after the 9th
      // and the 18th block, and after the large piece (2 MiB of blocks
      // and 7 MiB since the 18th).
      ASSERT_EQ(file.ranges.size(), 3u);
      std::uint64_t next = 0;
      for (const auto& [offset, length] : file.ranges) {
        EXPECT_EQ(offset, next);  // each range follows the one before
        EXPECT_GE(length, std::uint64_t{8} << 20);
        next = offset + length;
      }
      EXPECT_LE(next, written.size());
    }
    EXPECT_EQ(writer.written(), written.size());
    EXPECT_EQ(tmp.readFile(early ? "EARLY.DAT" : "HOST.DAT"), written);
  }
}

}  // namespace
}  // namespace korva::radata
