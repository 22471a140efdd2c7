// The block writer on real files: what it writes, in order, with its blocks
// written from a thread of its own where the file allows it; a failed block
// stops the writing and is reported by the next call; the write-back it
// starts covers every byte once, in order.
#include "korva/radata/record_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos_error.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/file_system_wrapper.h"
#include "platform/host_file_system.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace korva::radata {
namespace {

constexpr std::size_t kBlock = 4096;

// A host file that notes, for each write, the thread it came from, and
// each write-back started; it fails its write number `failAt` (from 1)
// with disk full, and may say that it can be written from any thread.
class WatchedFile final : public platform::FileWrapper {
 public:
  WatchedFile(std::unique_ptr<platform::File> inner, bool anyThread, int failAt)
      : FileWrapper(std::move(inner)), anyThread_(anyThread), failAt_(failAt) {}

  platform::DosStatus write(std::span<const std::uint8_t> buf) override {
    std::lock_guard lock(mutex_);
    threads_.push_back(std::this_thread::get_id());
    if (static_cast<int>(threads_.size()) == failAt_) return platform::dos::kDiskWrite;
    return FileWrapper::write(buf);
  }
  void startWriteBack(std::uint64_t offset, std::uint64_t length) override {
    std::lock_guard lock(mutex_);
    writeBacks_.emplace_back(offset, length);
    FileWrapper::startWriteBack(offset, length);
  }
  [[nodiscard]] bool writesFromAnyThread() const override { return anyThread_; }

  std::vector<std::thread::id> threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> writeBacks() {
    std::lock_guard lock(mutex_);
    return writeBacks_;
  }

 private:
  bool anyThread_;
  int failAt_;
  std::mutex mutex_;
  std::vector<std::thread::id> threads_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> writeBacks_;
};

struct Disk {
  test::TempDir dir{"korva-block-writer"};
  platform::HostFileSystem files{[this] {
    platform::DriveMap drives;
    drives.map('C', dir.path().string());
    return drives;
  }()};

  std::unique_ptr<WatchedFile> create(const std::string& name, bool anyThread, int failAt = 0) {
    auto file = std::move(files.create("C:\\" + name)).orThrow("test:create");
    return std::make_unique<WatchedFile>(std::move(file), anyThread, failAt);
  }
  std::string bytes(const std::string& name) const { return test::readFileText(dir / name); }
};

// Pieces of every size around the block's: small ones that fill blocks
// unevenly, one of exactly a block and one of several.
std::vector<std::string> pieces() {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < 300; ++i) {
    const std::size_t size = i == 100 ? kBlock : i == 200 ? 3 * kBlock + 7 : (i * 37) % 600;
    out.emplace_back(size, static_cast<char>('a' + i % 26));
  }
  return out;
}

std::span<const std::uint8_t> asBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(BlockWriter, WritesEveryByteInOrderWithOrWithoutAThreadOfItsOwn) {
  for (const bool anyThread : {false, true}) {
    SCOPED_TRACE(anyThread ? "blocks written behind" : "blocks written by the caller");
    Disk disk;
    auto file = disk.create("OUT.BIN", anyThread);
    auto source = disk.create("SOURCE.BIN", false);
    const std::string copied(10000, 'c');
    source->writeAll(asBytes(copied), "test:step");
    ASSERT_TRUE(source->seek(0).ok());

    std::string expected;
    {
      BlockWriter writer(*file, kBlock, "test:step");
      writer.writeBehind();
      for (const auto& piece : pieces()) {
        if (piece.size() % 3 == 0) {
          // Filled in place.
          const auto room = writer.reserve(piece.size());
          std::copy(piece.begin(), piece.end(), room.begin());
        } else {
          writer.write(asBytes(piece));
        }
        expected += piece;
        if (expected.size() > 20000 && expected.size() < 20600) {
          // drain() leaves every byte written so far in the file.
          writer.drain();
          EXPECT_EQ(disk.bytes("OUT.BIN"), expected);
          // A copy goes in behind the bytes written before it.
          writer.copyFrom(*source, 5000);
          expected += copied.substr(0, 5000);
        }
      }
      EXPECT_EQ(writer.written(), expected.size());
      writer.flush();
    }
    EXPECT_EQ(disk.bytes("OUT.BIN"), expected);

    const auto threads = file->threads();
    ASSERT_FALSE(threads.empty());
    const auto others = std::count_if(threads.begin(), threads.end(),
                                      [](std::thread::id id) { return id != std::this_thread::get_id(); });
    if (anyThread)
      EXPECT_GT(others, 0);
    else
      EXPECT_EQ(others, 0);
  }
}

// The threads of this process.
std::size_t threadsNow() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(BlockWriter, StartsItsThreadOnlyWithTheFirstFullBlock) {
  // A board's areas are mostly smaller than a block: their files are
  // written without a thread.
  Disk disk;
  auto file = disk.create("OUT.BIN", true);
  const std::size_t before = threadsNow();
  BlockWriter writer(*file, kBlock, "test:step");
  writer.writeBehind();
  const std::string half(kBlock / 2, 'h');
  writer.write(asBytes(half));
  EXPECT_EQ(threadsNow(), before);
  writer.drain();
  EXPECT_EQ(threadsNow(), before);
  // A block filled, and the next one begun: the thread writes the full one.
  writer.write(asBytes(half));
  writer.write(asBytes(half));
  EXPECT_EQ(threadsNow(), before);
  writer.write(asBytes(std::string("x")));
  EXPECT_EQ(threadsNow(), before + 1);
  writer.flush();
  EXPECT_EQ(disk.bytes("OUT.BIN"), half + half + half + "x");
  const auto threads = file->threads();
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_EQ(threads[0], std::this_thread::get_id());  // drained
  EXPECT_NE(threads[1], std::this_thread::get_id());  // the full block
  EXPECT_EQ(threads[2], std::this_thread::get_id());  // the flush's rest
}

TEST(BlockWriter, AFailedBlockIsReportedByTheNextCallAndNothingIsWrittenAfterIt) {
  Disk disk;
  auto file = disk.create("OUT.BIN", true, 3);
  BlockWriter writer(*file, kBlock, "test:step");
  writer.writeBehind();
  const std::string block(kBlock, 'x');
  const std::string half(kBlock / 2, 'y');
  // Blocks 1 and 2 go out, block 3 fails behind the caller's back.
  bool reported = false;
  try {
    for (int i = 0; i < 20; ++i) writer.write(asBytes(half));
    writer.flush();
  } catch (const platform::DosError& e) {
    reported = true;
    EXPECT_EQ(e.code(), platform::dos::kDiskWrite);
  }
  EXPECT_TRUE(reported);
  // Each later call reports it again, and nothing more reaches the file.
  EXPECT_THROW(writer.flush(), platform::DosError);
  EXPECT_THROW(writer.write(asBytes(block)), platform::DosError);
  EXPECT_EQ(file->threads().size(), 3u);
  EXPECT_EQ(disk.bytes("OUT.BIN"), std::string(kBlock, 'y') + std::string(kBlock, 'y'));
}

TEST(BlockWriter, WriteBackIsStartedOnceForEveryByteInOrder) {
  for (const bool anyThread : {false, true}) {
    SCOPED_TRACE(anyThread ? "blocks written behind" : "blocks written by the caller");
    Disk disk;
    auto file = disk.create("OUT.BIN", anyThread);
    const std::string head(1000, 'h');
    file->writeAll(asBytes(head), "test:step");
    std::uint64_t total = head.size();
    {
      BlockWriter writer(*file, kBlock, "test:step");
      writer.startWriteBackEvery(3 * kBlock);
      writer.writeBehind();
      for (const auto& piece : pieces()) {
        writer.write(asBytes(piece));
        total += piece.size();
      }
      writer.flush();
    }
    const auto ranges = file->writeBacks();
    ASSERT_GE(ranges.size(), 2u);
    // From where the writer started, each range goes on where the last
    // ended, none smaller than the step; what is left is the flush's.
    std::uint64_t at = head.size();
    for (const auto& [offset, length] : ranges) {
      EXPECT_EQ(offset, at);
      EXPECT_GE(length, 3 * kBlock);
      at += length;
    }
    EXPECT_LE(at, total);
    EXPECT_GT(at + 3 * kBlock, total);
  }
}

TEST(BlockWriter, FilesOfTheFaultInjectingFileSystemAreWrittenByTheCallerOnly) {
  Disk disk;
  platform::FaultInjectingFileSystem counted(disk.files);
  auto file = std::move(counted.create("C:\\OUT.BIN")).orThrow("test:create");
  EXPECT_FALSE(file->writesFromAnyThread());
  {
    BlockWriter writer(*file, kBlock, "test:step");
    writer.writeBehind();
    for (const auto& piece : pieces()) writer.write(asBytes(piece));
    writer.flush();
  }
  std::string expected;
  for (const auto& piece : pieces()) expected += piece;
  EXPECT_EQ(disk.bytes("OUT.BIN"), expected);
  EXPECT_GT(counted.count(platform::Operation::kWrite), 10u);
}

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

// A file read in pieces: at once on the crew's workers for host files,
// which read at an offset without moving their position, in one read for
// a wrapper that does not say it may be read from several threads; the
// pieces handed on once each, where they lie.
// A wrapper that counts its reads (and so reads through seek and read).
class ReadCountingFile final : public platform::FileWrapper {
 public:
  using FileWrapper::FileWrapper;
  platform::DosResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    ++reads;
    return FileWrapper::read(buf);
  }
  int reads = 0;
};

TEST(ReadInPieces, ReadsEveryByteAndHandsOnEachPieceOnce) {
  Disk disk;
  std::string content(10000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
  {
    auto out = disk.create("IN.BIN", false);
    out->writeAll(asBytes(content), "test:step");
  }
  platform::WorkCrew crew(3);
  for (const bool host : {true, false}) {
    SCOPED_TRACE(host ? "host file" : "wrapped file");
    std::unique_ptr<platform::File> file = disk.files.open("C:\\IN.BIN").orThrow("test:open");
    ReadCountingFile* wrapped = nullptr;
    if (!host) {
      auto wrapper = std::make_unique<ReadCountingFile>(std::move(file));
      wrapped = wrapper.get();
      file = std::move(wrapper);
    }
    EXPECT_EQ(file->readsAtFromAnyThread(), host);
    ASSERT_TRUE(file->seek(17).ok());
    std::vector<std::uint8_t> bytes(9000);
    std::mutex seenMutex;
    std::vector<std::pair<std::size_t, std::string>> seen;
    readInPieces(*file, 100, bytes, 1000, crew, "test:read",
                 [&](std::span<const std::uint8_t> piece, std::size_t at, unsigned worker) {
                   EXPECT_LT(worker, crew.workers());
                   std::lock_guard lock(seenMutex);
                   seen.emplace_back(at, std::string(piece.begin(), piece.end()));
                 });
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content.substr(100, 9000));
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 9u);
    for (std::size_t k = 0; k < seen.size(); ++k) {
      EXPECT_EQ(seen[k].first, k * 1000);
      EXPECT_EQ(seen[k].second, content.substr(100 + k * 1000, 1000));
    }
    if (host) {
      // pread: the position is where it was.
      EXPECT_EQ(file->position().value(), 17u);
    } else {
      EXPECT_EQ(wrapped->reads, 1);
    }
    // A last piece shorter than the others.
    std::vector<std::uint8_t> tail(2500);
    std::vector<std::size_t> sizes(3);
    readInPieces(*file, 7500, tail, 1000, crew, "test:read",
                 [&](std::span<const std::uint8_t> piece, std::size_t at, unsigned) {
                   sizes[at / 1000] = piece.size();
                 });
    EXPECT_EQ(std::string(tail.begin(), tail.end()), content.substr(7500));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1000, 1000, 500}));
    // Beyond the end: a short read, fatal with 100.
    std::vector<std::uint8_t> past(4000);
    try {
      readInPieces(*file, 8000, past, 1000, crew, "test:read");
      ADD_FAILURE() << "a short read went unreported";
    } catch (const platform::DosError& error) {
      EXPECT_EQ(error.code(), platform::dos::kDiskRead);
    }
  }
}

}  // namespace
}  // namespace korva::radata
