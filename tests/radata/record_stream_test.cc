#include "korva/radata/record_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system_wrapper.h"
#include "platform/host_file_system.h"
#include "support/temp_dir.h"

namespace korva::radata {
namespace {

// A host file that counts the write-back requests it passes on.
class CountingFile final : public platform::FileWrapper {
 public:
  using FileWrapper::FileWrapper;
  void startWriteBack() override {
    ++requests;
    FileWrapper::startWriteBack();
  }
  int requests = 0;
};

TEST(BlockWriter, AsksForWriteBackEveryFewBlocksOnlyWhenToldToAndWritesTheSameBytes) {
  test::TempDir tmp;
  platform::DriveMap drives;
  drives.map('C', tmp.path().string());
  platform::HostFileSystem files(drives);
  // 20 MiB in pieces of 194 bytes, through blocks of 1 MiB, and one piece
  // of 7 MiB, larger than a block, that goes out directly.
  std::vector<std::uint8_t> piece(194);
  std::vector<std::uint8_t> large(7 << 20, 0x5A);
  std::string expected;
  for (const auto mode : {BlockWriter::WriteBack::kByHost, BlockWriter::WriteBack::kAsWritten}) {
    const std::string name = mode == BlockWriter::WriteBack::kByHost ? "C:\\HOST.DAT" : "C:\\EARLY.DAT";
    CountingFile file(files.create(name).orThrow("test:create"));
    BlockWriter writer(file, 1 << 20, "test:write", mode);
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
    if (mode == BlockWriter::WriteBack::kByHost) {
      EXPECT_EQ(file.requests, 0);
    } else {
      // A request once 8 MiB have gone out since the last: after the 9th
      // and the 18th block, and after the large piece (2 MiB of blocks
      // and 7 MiB since the 18th).
      EXPECT_EQ(file.requests, 3);
    }
    EXPECT_EQ(writer.written(), written.size());
    EXPECT_EQ(tmp.readFile(mode == BlockWriter::WriteBack::kByHost ? "HOST.DAT" : "EARLY.DAT"), written);
  }
}

}  // namespace
}  // namespace korva::radata
