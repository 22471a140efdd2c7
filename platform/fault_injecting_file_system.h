// A FileSystem for tests that counts the operations that change the disk
// and can make one of them fail, or make the "process" die at one of them.
//
// Counted (mutating) operations: create, createNew, open with write access,
// File::write (a File::copyFrom into a file counts as one write), truncate, flush and close of a file opened
// for writing, rename, remove, makeDirectory, removeDirectory, syncDirectory and setFileStamp.  Operations
// are numbered from 1 in the order they are asked for, over all files and the file system together.
//
// failAt(n, code): operation n (of one kind, or of any) is not done and
// returns code instead; with `persistent`, every later one fails too (a disk
// that stays full).
//
// crashAt(n): operations 1 to n-1 are done; operation n throws
// SimulatedCrash (not a DosError, so no error report catches it) and is not
// done; after that every call, reading included, does nothing and returns 162,
// as if the process were gone (destructors that close or remove files during
// the unwinding change nothing either).  A write that dies may have put the
// first half of its bytes on the disk (CrashedWrite::kFirstHalfWritten), as
// a kill in the middle of a large write does.  sweepCrashPoints runs a piece of work
// crashing at 1, 2, 3, ... until it completes.
//
// What the crash takes is a CrashLoss (platform/crash_model.h): a killed
// process keeps everything it wrote; a power loss loses what was not flushed
// and undoes new names, renames and removals whose directory was not synced,
// as the crash model follows them from the moment crashAt is given one.
// Outside programs write past this file system: watchOutsideProgram before
// one runs and noteOutsideProgram after it let the model see what it wrote.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/crash_model.h"
#include "platform/file_system_wrapper.h"

namespace korva::platform {

enum class Operation {
  kCreate,  // create and createNew
  kOpenForWrite,
  kWrite,
  kTruncate,
  kFlush,
  kClose,
  kRename,
  kRemove,
  kMakeDirectory,
  kRemoveDirectory,
  kSyncDirectory,
  kSetFileStamp,
};
inline constexpr std::size_t kOperationKinds = 12;

[[nodiscard]] const char* operationName(Operation op);

class SimulatedCrash : public std::exception {
 public:
  explicit SimulatedCrash(std::uint64_t operation, const std::string& detail);
  [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }
  [[nodiscard]] std::uint64_t operation() const { return operation_; }

 private:
  std::uint64_t operation_;
  std::string message_;
};

enum class CrashedWrite { kNothingWritten, kFirstHalfWritten };

class FaultInjectingFileSystem final : public FileSystemWrapper {
 public:
  explicit FaultInjectingFileSystem(FileSystem& inner);

  // Fails the nth operation (1-based) of `kind` (of any kind when not given)
  // with `code`.  Several faults may be set.
  void failAt(std::uint64_t n, std::uint16_t code, std::optional<Operation> kind = std::nullopt,
              bool persistent = false);
  // Dies at the nth operation of any kind (0: never), losing what `loss`
  // says.  Give it before the first operation.
  void crashAt(std::uint64_t n, CrashedWrite write = CrashedWrite::kNothingWritten,
               CrashLoss loss = kProcessDeath);
  // Around an outside program that may write in these directories (DOS or
  // host paths): what it changes there counts as unflushed and unsynced.
  void watchOutsideProgram(const std::vector<std::string>& directories);
  void noteOutsideProgram();
  void clearFaults();

  [[nodiscard]] std::uint64_t operationCount() const;
  [[nodiscard]] std::uint64_t count(Operation kind) const;
  [[nodiscard]] bool crashed() const;
  // One line per counted operation: "3 write C:\RA\FILES.HDR 194".
  [[nodiscard]] const std::vector<std::string>& journal() const;

  DosResult<std::unique_ptr<File>> open(std::string_view path, OpenMode mode = {}) override;
  DosResult<std::unique_ptr<File>> create(std::string_view path, OpenMode mode = {}) override;
  DosResult<std::unique_ptr<File>> createNew(std::string_view path, OpenMode mode = {}) override;
  DosStatus remove(std::string_view path) override;
  DosStatus rename(std::string_view from, std::string_view to) override;
  DosStatus makeDirectory(std::string_view path) override;
  DosStatus removeDirectory(std::string_view path) override;
  DosStatus syncDirectory(std::string_view path) override;
  DosStatus changeDirectory(std::string_view path) override;
  DosResult<std::vector<DirEntry>> find(std::string_view pattern, std::uint8_t attributeMask) override;
  DosResult<DirEntry> stat(std::string_view path) override;
  DosResult<std::vector<HostName>> listNames(std::string_view directory) override;
  DosStatus setFileStamp(std::string_view path, std::uint32_t stamp) override;
  DosResult<std::uint64_t> freeSpace(std::string_view path) override;
  DosResult<std::string> hostPath(std::string_view path) override;
  bool isRegularFile(std::string_view path) override;
  DosResult<std::string> makePrivateDirectory(std::string_view parent) override;
  DosResult<std::size_t> removeUnsafeEntries(std::string_view directory) override;
  DosStatus removeTree(std::string_view directory) override;
  DosResult<std::vector<std::string>> expandFiles(std::string_view pattern) override;

  // Shared by the file system and the files it opened.
  struct State;

 private:
  DosResult<std::unique_ptr<File>> createFile(std::string_view path, OpenMode mode, bool onlyNew);
  // The host path the crash model follows (none without a model).
  std::string modelHost(std::string_view path);

  std::shared_ptr<State> state_;
};

// Where a sweep crashed: the operation (0 for the complete run) and what the
// crash lost.  Converts to the operation, for checks that need no more.
struct CrashPoint {
  std::uint64_t operation = 0;
  CrashLoss loss{};
  operator std::uint64_t() const { return operation; }  // NOLINT(google-explicit-constructor)
  [[nodiscard]] std::string describe() const;
};

// The losses a sweep tries at every crash point: a killed process and the
// power losses.
inline constexpr std::array<CrashLoss, 4> kEveryLoss{
    {kProcessDeath, kPowerLosses[0], kPowerLosses[1], kPowerLosses[2]}};

// Runs `run` against a FaultInjectingFileSystem over `inner` that crashes at
// operation 1, then (after `prepare` has set the disk up again) at 2, 3, ...
// until a run completes without reaching its crash point; at every point once
// for each of `losses`.  After every crash, `check(point)` inspects the disk;
// after the complete run, `check` of operation 0.
// Returns the number of counted operations of the complete run.  `prepare`
// runs before every attempt, the first included.  Stops with a thrown
// std::runtime_error after `limit` crash points.
struct CrashSweep {
  std::function<void()> prepare{};
  std::function<void(FileSystem&)> run{};
  std::function<void(const CrashPoint& point)> check{};
  std::uint64_t limit = 100000;
  CrashedWrite crashedWrite = CrashedWrite::kNothingWritten;
  std::vector<CrashLoss> losses{kEveryLoss.begin(), kEveryLoss.end()};
  // Told the file system of every attempt before it runs (to hand it to an
  // outside-program runner that reports to it).
  std::function<void(FaultInjectingFileSystem&)> attach{};
};
std::uint64_t sweepCrashPoints(FileSystem& inner, const CrashSweep& sweep);
// The same on a fresh disk for every attempt: `freshDisk` sets one up (before
// `prepare`) and returns the file system to wrap, which must live until the
// attempt's check has run.
std::uint64_t sweepCrashPoints(const std::function<FileSystem&()>& freshDisk, const CrashSweep& sweep);

}  // namespace korva::platform
