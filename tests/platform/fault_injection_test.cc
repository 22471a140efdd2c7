#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fault_injecting_file_system.h"
#include "platform/host_file_system.h"
#include "support/temp_dir.h"

namespace korva::platform {
namespace {

using test::CurrentDirectoryGuard;
using test::TempDir;

std::vector<std::uint8_t> bytes(std::string_view s) {
  std::vector<std::uint8_t> out;
  out.reserve(s.size());
  for (char c : s) out.push_back(static_cast<std::uint8_t>(c));
  return out;
}

// The safe way to replace a file: write a temporary beside it, flush, close,
// rename over the live name.  The crash sweep checks that the live name
// always holds either the old or the new content.
void replaceFile(FileSystem& fs, std::string_view path, std::string_view temp, std::string_view content) {
  auto f = std::move(fs.create(temp)).orThrow("test:create");
  for (std::size_t i = 0; i < content.size(); i += 4) f->writeAll(bytes(content.substr(i, 4)), "test:write");
  f->flush().orThrow("test:flush");
  f->close().orThrow("test:close");
  fs.rename(temp, path).orThrow("test:rename");
}

class FaultInjectionTest : public ::testing::Test {
 protected:
  FaultInjectionTest() {
    std::filesystem::current_path(tmp.path().string());
    DriveMap map;
    map.map('C', tmp.path().string());
    host = std::make_unique<HostFileSystem>(map);
  }
  CurrentDirectoryGuard cwdGuard;
  TempDir tmp;
  std::unique_ptr<HostFileSystem> host;
};

// A test seam that overrides one call: this file has vanished.
class VanishedFile final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  DosResult<std::unique_ptr<File>> open(std::string_view path, OpenMode mode) override {
    if (path == "C:\\GONE.DAT") return DosStatus(dos::kFileNotFound);
    return FileSystemWrapper::open(path, mode);
  }
};

TEST_F(FaultInjectionTest, WrapperForwardsEveryCallButTheOverriddenOne) {
  tmp.writeFile("GONE.DAT", "here");
  tmp.writeFile("KEPT.DAT", "here");
  VanishedFile fs(*host);
  EXPECT_EQ(fs.open("C:\\GONE.DAT", {}).code(), dos::kFileNotFound);
  EXPECT_TRUE(fs.exists("C:\\GONE.DAT"));
  EXPECT_TRUE(fs.open("C:\\KEPT.DAT", {}).ok());
  ASSERT_TRUE(fs.makeDirectory("C:\\SUB").ok());
  ASSERT_TRUE(fs.changeDirectory("C:\\SUB").ok());
  EXPECT_EQ(fs.currentDirectory(), "C:\\SUB");
  ASSERT_TRUE(fs.changeDirectory("C:\\").ok());
  ASSERT_TRUE(fs.rename("C:\\KEPT.DAT", "C:\\SUB\\KEPT.DAT").ok());
  EXPECT_TRUE(tmp.exists("SUB/KEPT.DAT"));
  EXPECT_TRUE(fs.syncDirectory("C:\\SUB").ok());
  EXPECT_TRUE(fs.setFileStamp("C:\\SUB\\KEPT.DAT", 0x1A960000).ok());
  EXPECT_EQ(fs.stat("C:\\SUB\\KEPT.DAT")->stamp, 0x1A960000u);
  EXPECT_EQ(fs.find("C:\\SUB\\*.DAT", 0)->size(), 1u);
  EXPECT_TRUE(fs.freeSpace("C:\\").ok());
  EXPECT_EQ(*fs.hostPath("C:\\SUB"), tmp.host("SUB"));
  EXPECT_EQ(*fs.dosPathOf(tmp.host("SUB")), "C:\\SUB");
  ASSERT_TRUE(fs.remove("C:\\SUB\\KEPT.DAT").ok());
  EXPECT_TRUE(fs.removeDirectory("C:\\SUB").ok());
  auto made = fs.createNew("C:\\NEW.DAT");
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(fs.createNew("C:\\NEW.DAT").code(), dos::kFileExists);
  EXPECT_TRUE(fs.create("C:\\NEW2.DAT").ok());
}

TEST_F(FaultInjectionTest, FailsTheNthWriteWithTheChosenCode) {
  FaultInjectingFileSystem fs(*host);
  fs.failAt(3, dos::kDiskWrite, Operation::kWrite);
  auto f = fs.create("C:\\BULL.ASC");
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE((*f)->write(bytes("one ")).ok());
  EXPECT_TRUE((*f)->write(bytes("two ")).ok());
  EXPECT_EQ((*f)->write(bytes("three")).code(), dos::kDiskWrite);
  EXPECT_TRUE((*f)->write(bytes("four")).ok());  // not persistent: the next one works
  ASSERT_TRUE((*f)->close().ok());
  EXPECT_EQ(tmp.readFile("BULL.ASC"), "one two four");
  EXPECT_EQ(fs.count(Operation::kWrite), 4u);
  EXPECT_EQ(fs.operationCount(), 6u);  // create, four writes, close
  EXPECT_EQ(fs.journal()[3], "4 write C:\\BULL.ASC 5 (fails 101)");
}

TEST_F(FaultInjectionTest, PersistentFaultKeepsFailingAndWriteAllThrows) {
  FaultInjectingFileSystem fs(*host);
  fs.failAt(2, dos::kDiskWrite, Operation::kWrite, /*persistent=*/true);
  auto f = std::move(fs.create("C:\\X.DAT")).orThrow("test:step");
  f->writeAll(bytes("a"), "test:a");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f->write(bytes("b")).code(), dos::kDiskWrite);
  try {
    f->writeAll(bytes("c"), "bulletins/writer:line");
    FAIL() << "writeAll must throw";
  } catch (const DosError& e) {
    EXPECT_EQ(e.code(), dos::kDiskWrite);
    EXPECT_EQ(e.address(), codeAddress("bulletins/writer:line"));
  }
  EXPECT_EQ(tmp.readFile("X.DAT"), "a");
}

TEST_F(FaultInjectionTest, AnyKindCountsEveryMutatingOperationButNoReads) {
  tmp.writeFile("IN.TXT", "input");
  FaultInjectingFileSystem fs(*host);
  fs.failAt(2, dos::kAccessDenied);
  {
    auto in = fs.open("C:\\IN.TXT", {Access::kRead});  // not counted
    ASSERT_TRUE(in.ok());
    std::uint8_t buf[5];
    (*in)->readExact(buf, "test:step");
    EXPECT_TRUE((*in)->close().ok());
    EXPECT_TRUE(fs.find("C:\\*.*", attr::kAny).ok());
  }
  EXPECT_TRUE(fs.makeDirectory("C:\\A").ok());                                     // 1
  EXPECT_EQ(fs.rename("C:\\IN.TXT", "C:\\A\\IN.TXT").code(), dos::kAccessDenied);  // 2
  EXPECT_TRUE(tmp.exists("IN.TXT"));
  EXPECT_TRUE(fs.remove("C:\\IN.TXT").ok());  // 3
  EXPECT_EQ(fs.operationCount(), 3u);
}

TEST_F(FaultInjectionTest, CrashStopsEverythingFromOperationN) {
  FaultInjectingFileSystem fs(*host);
  fs.crashAt(3);
  auto f = std::move(fs.create("C:\\LOG.TXT")).orThrow("test:step");  // 1
  ASSERT_TRUE(f->write(bytes("kept")).ok());                          // 2
  EXPECT_THROW((void)f->write(bytes("lost")), SimulatedCrash);        // 3: not done
  EXPECT_TRUE(fs.crashed());
  // After the crash nothing reaches the disk and nothing throws again.
  EXPECT_EQ(f->write(bytes("after")).code(), dos::kHardwareFailure);
  EXPECT_EQ(fs.remove("C:\\LOG.TXT").code(), dos::kHardwareFailure);
  EXPECT_EQ(fs.stat("C:\\LOG.TXT").code(), dos::kHardwareFailure);
  f.reset();
  EXPECT_EQ(tmp.readFile("LOG.TXT"), "kept");
}

TEST_F(FaultInjectionTest, CrashSweepOfAReplaceAlwaysLeavesOldOrNewContent) {
  const std::string oldContent = "old content of the live file";
  const std::string newContent = "the new content, written in small pieces";
  std::vector<std::uint64_t> crashPoints;
  std::uint64_t operations = sweepCrashPoints(
      *host, {.prepare =
                  [&] {
                    tmp.writeFile("LIVE.DAT", oldContent);
                    std::filesystem::remove(tmp.host("LIVE.$$$"));
                  },
              .run = [&](FileSystem& fs) { replaceFile(fs, "C:\\LIVE.DAT", "C:\\LIVE.$$$", newContent); },
              .check =
                  [&](std::uint64_t n) {
                    crashPoints.push_back(n);
                    std::string live = tmp.readFile("LIVE.DAT");
                    EXPECT_TRUE(live == oldContent || live == newContent) << "crash at " << n << ": " << live;
                    if (n == 0) {
                      EXPECT_EQ(live, newContent);
                      EXPECT_FALSE(tmp.exists("LIVE.$$$"));
                    }
                  }});
  // create, 10 writes, flush, close, rename; every point once for each loss.
  EXPECT_EQ(operations, 14u);
  ASSERT_EQ(crashPoints.size(), 14u * kEveryLoss.size() + 1);
  EXPECT_EQ(crashPoints.front(), 1u);
  EXPECT_EQ(crashPoints.back(), 0u);
}

TEST_F(FaultInjectionTest, CrashSweepFindsAnUnsafeReplace) {
  // Removing the live file before the rename leaves a moment with no file:
  // the sweep must see it, once for a killed process (a crash at the rename)
  // and, after a power loss, also at the end, since the rename was never
  // synced while the removal may stand.
  int missing = 0;
  int missingAfterPowerLoss = 0;
  (void)sweepCrashPoints(
      *host, {.prepare = [&] { tmp.writeFile("LIVE.DAT", "old"); },
              .run =
                  [&](FileSystem& fs) {
                    auto f = std::move(fs.create("C:\\LIVE.$$$")).orThrow("test:step");
                    f->writeAll(bytes("new"), "test:step");
                    f->close().orThrow("test:step");
                    fs.remove("C:\\LIVE.DAT").orThrow("test:step");
                    fs.rename("C:\\LIVE.$$$", "C:\\LIVE.DAT").orThrow("test:step");
                  },
              .check =
                  [&](const CrashPoint& point) {
                    if (tmp.exists("LIVE.DAT")) return;
                    ++(point.loss.names == kProcessDeath.names && point.loss.data == kProcessDeath.data
                           ? missing
                           : missingAfterPowerLoss);
                  }});
  EXPECT_EQ(missing, 1);
  EXPECT_GE(missingAfterPowerLoss, 2);
}

// What a power loss takes: the crash model against a real directory.  Each
// case writes, and perhaps flushes and syncs, then crashes at its last
// operation with one loss and reads what is left.
struct PowerLossCase {
  const char* name;
  bool flush;
  bool syncDirectory;
  CrashLoss loss;
  const char* expected;  // LIVE.DAT after the crash ("-" for no file)
};

TEST_F(FaultInjectionTest, APowerLossKeepsOnlyWhatWasFlushedAndSynced) {
  const PowerLossCase cases[] = {
      {"killed: everything stands", false, false, kProcessDeath, "new"},
      {"unflushed, names undone: the old file", false, false, kPowerLosses[0], "old"},
      {"unflushed, names kept: the renamed file empty", false, false, kPowerLosses[1], ""},
      {"flushed, not synced, names undone: the old file", true, false, kPowerLosses[0], "old"},
      {"flushed, not synced, names kept: the new file", true, false, kPowerLosses[1], "new"},
      {"flushed and synced: the new file", true, true, kPowerLosses[0], "new"},
      {"flushed and synced, torn: the new file", true, true, kPowerLosses[2], "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tmp.writeFile("LIVE.DAT", "old");
    FaultInjectingFileSystem fs(*host);
    fs.crashAt(5 + (c.flush ? 1 : 0) + (c.syncDirectory ? 1 : 0), CrashedWrite::kNothingWritten, c.loss);
    EXPECT_THROW(
        {
          auto f = std::move(fs.create("C:\\LIVE.$$$")).orThrow("test:step");
          f->writeAll(bytes("new"), "test:step");
          if (c.flush) f->flush().orThrow("test:step");
          f->close().orThrow("test:step");
          fs.rename("C:\\LIVE.$$$", "C:\\LIVE.DAT").orThrow("test:step");
          if (c.syncDirectory) fs.syncDirectory("C:\\").orThrow("test:step");
          (void)fs.setFileStamp("C:\\LIVE.DAT", 0);  // the crash point
          (void)fs.setFileStamp("C:\\LIVE.DAT", 0);
        },
        SimulatedCrash);
    EXPECT_EQ(tmp.exists("LIVE.DAT") ? tmp.readFile("LIVE.DAT") : "-", c.expected);
    EXPECT_FALSE(tmp.exists("LIVE.$$$"));
  }
}

// A file moved by copy and removal of the original: unless the copy is
// flushed and its directory synced before the removal, a power loss can
// leave neither.
TEST_F(FaultInjectionTest, AMoveWithoutFlushAndSyncCanLoseTheFileInAPowerLoss) {
  for (const bool durable : {false, true}) {
    SCOPED_TRACE(durable ? "flushed and synced" : "neither flushed nor synced");
    std::filesystem::remove_all(tmp.host("STORE"));
    std::filesystem::create_directories(tmp.host("STORE"));
    tmp.writeFile("UPLOAD.ZIP", "archive bytes");
    std::vector<std::string> leftAfterLoss;
    for (const CrashLoss& loss : kPowerLosses) {
      tmp.writeFile("UPLOAD.ZIP", "archive bytes");
      std::filesystem::remove(tmp.host("STORE/UPLOAD.ZIP"));
      FaultInjectingFileSystem fs(*host);
      fs.crashAt(durable ? 7 : 5, CrashedWrite::kNothingWritten, loss);
      EXPECT_THROW(
          {
            auto copy = std::move(fs.create("C:\\STORE\\UPLOAD.ZIP")).orThrow("test:step");
            copy->writeAll(bytes("archive bytes"), "test:step");
            if (durable) copy->flush().orThrow("test:step");
            copy->close().orThrow("test:step");
            if (durable) fs.syncDirectory("C:\\STORE").orThrow("test:step");
            fs.remove("C:\\UPLOAD.ZIP").orThrow("test:step");
            (void)fs.setFileStamp("C:\\STORE\\UPLOAD.ZIP", 0);  // the crash point
          },
          SimulatedCrash);
      const bool kept =
          (tmp.exists("UPLOAD.ZIP") && tmp.readFile("UPLOAD.ZIP") == "archive bytes") ||
          (tmp.exists("STORE/UPLOAD.ZIP") && tmp.readFile("STORE/UPLOAD.ZIP") == "archive bytes");
      if (!kept) leftAfterLoss.push_back(describeLoss(loss));
    }
    if (durable)
      EXPECT_TRUE(leftAfterLoss.empty()) << leftAfterLoss.front();
    else
      EXPECT_FALSE(leftAfterLoss.empty());
  }
}

// What an outside program writes is unflushed until the system opens the
// file and flushes it; what it removes comes back unless the directory was
// synced.
TEST_F(FaultInjectionTest, AnOutsideProgramsWritesAreLostUnlessFlushed) {
  for (const bool flushed : {false, true}) {
    SCOPED_TRACE(flushed ? "flushed afterwards" : "not flushed");
    tmp.writeFile("LOG.TXT", "the log");
    std::filesystem::remove(tmp.host("LOGS.ZIP"));
    FaultInjectingFileSystem fs(*host);
    fs.crashAt(flushed ? 3 : 1, CrashedWrite::kNothingWritten, kPowerLosses[1]);
    fs.watchOutsideProgram({"C:\\"});
    tmp.writeFile("LOGS.ZIP", "the log, packed");  // the "archiver"
    fs.noteOutsideProgram();
    EXPECT_THROW(
        {
          if (flushed) {
            auto archive =
                std::move(fs.open("C:\\LOGS.ZIP", {Access::kRead, Share::kDenyNone})).orThrow("test:step");
            archive->flush().orThrow("test:step");
            fs.syncDirectory("C:\\").orThrow("test:step");
          }
          (void)fs.remove("C:\\LOG.TXT");
        },
        SimulatedCrash);
    ASSERT_TRUE(tmp.exists("LOGS.ZIP"));  // the name stood (names kept)
    EXPECT_EQ(tmp.readFile("LOGS.ZIP"), flushed ? "the log, packed" : "");
  }
}

TEST_F(FaultInjectionTest, SweepRefusesWorkThatSwallowsTheCrash) {
  EXPECT_THROW((void)sweepCrashPoints(*host, {.run =
                                                  [&](FileSystem& fs) {
                                                    try {
                                                      (void)fs.create("C:\\X");
                                                    } catch (...) {
                                                    }
                                                  }}),
               std::runtime_error);
}

// Copies between files: whole and from the positions the files stand at,
// through the kernel between host files and through read and write where a
// wrapper stands in the way; a fault-injecting file system sees each copy as
// one write it can fail or crash.  The source is big enough that a copy in
// the kernel also starts the copy's writing to the disk.
TEST_F(FaultInjectionTest, CopyBetweenFilesStartsAtThePositionsAndCanFailOrCrash) {
  std::string content;
  for (int i = 0; i < 1300000; ++i) content.push_back(static_cast<char>('a' + i % 23));
  tmp.writeFile("SRC.DAT", content);
  auto copyWith = [&](FileSystem& fs, std::string_view target, std::uint64_t skip, std::uint64_t length) {
    auto in = std::move(fs.open("C:\\SRC.DAT", {Access::kRead, Share::kDenyNone})).orThrow("test:open");
    auto out = std::move(fs.create(target)).orThrow("test:create");
    out->writeAll(bytes("head:"), "test:write");
    in->seek(skip).orThrow("test:seek");
    auto copied = out->copyFrom(*in, length);
    if (copied) {
      out->close().orThrow("test:close");
      EXPECT_EQ(in->position().value(), skip + copied.value());
    }
    return copied;
  };
  // Host files: the kernel copies; a length beyond the end stops at the end.
  auto whole = copyWith(*host, "C:\\KERNEL.DAT", 7, UINT64_MAX);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole.value(), content.size() - 7);
  EXPECT_EQ(tmp.readFile("KERNEL.DAT"), "head:" + content.substr(7));
  auto part = copyWith(*host, "C:\\PART.DAT", 100, 5000);
  ASSERT_TRUE(part.ok());
  EXPECT_EQ(tmp.readFile("PART.DAT"), "head:" + content.substr(100, 5000));
  // A wrapper that does not let copies through: read and write of its own.
  VanishedFile plain(*host);
  ASSERT_TRUE(copyWith(plain, "C:\\PLAIN.DAT", 0, UINT64_MAX).ok());
  EXPECT_EQ(tmp.readFile("PLAIN.DAT"), "head:" + content);

  FaultInjectingFileSystem counted(*host);
  ASSERT_TRUE(copyWith(counted, "C:\\COUNTED.DAT", 0, UINT64_MAX).ok());
  EXPECT_EQ(tmp.readFile("COUNTED.DAT"), "head:" + content);
  EXPECT_EQ(counted.count(Operation::kWrite), 2u);  // the head and the copy

  FaultInjectingFileSystem full(*host);
  full.failAt(2, dos::kDiskWrite, Operation::kWrite);
  EXPECT_EQ(copyWith(full, "C:\\FULL.DAT", 0, UINT64_MAX).code(), dos::kDiskWrite);
  EXPECT_EQ(tmp.readFile("FULL.DAT"), "head:");

  FaultInjectingFileSystem dying(*host);
  dying.crashAt(3);  // create, the head, then the copy
  EXPECT_THROW((void)copyWith(dying, "C:\\DEAD.DAT", 0, UINT64_MAX), SimulatedCrash);
  EXPECT_EQ(tmp.readFile("DEAD.DAT"), "head:");
}

}  // namespace
}  // namespace korva::platform

namespace korva::platform {
namespace {

// Following the files for a power loss changes nothing of what the calls do.
TEST_F(FaultInjectionTest, TheCrashModelLeavesEveryCallAsItWas) {
  std::filesystem::create_directories(tmp.host("SUB"));
  FaultInjectingFileSystem fs(*host);
  fs.crashAt(1000, CrashedWrite::kNothingWritten, kPowerLosses[0]);
  auto made = fs.createNew("C:\\SUB\\NEW.TMP");
  ASSERT_TRUE(made) << made.code();
  (*made)->writeAll(bytes("x"), "test:step");
  ASSERT_TRUE((*made)->close());
  EXPECT_EQ(fs.createNew("C:\\SUB\\NEW.TMP").code(), dos::kFileExists);
  ASSERT_TRUE(fs.rename("C:\\SUB\\NEW.TMP", "C:\\SUB\\DONE.DAT"));
  auto again = fs.createNew("C:\\SUB\\NEW.TMP");
  EXPECT_TRUE(again) << again.code();
}

}  // namespace
}  // namespace korva::platform
