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
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  // Dies at the nth operation of any kind (0: never).
  void crashAt(std::uint64_t n, CrashedWrite write = CrashedWrite::kNothingWritten);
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

  // Shared by the file system and the files it opened.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Runs `run` against a FaultInjectingFileSystem over `inner` that crashes at
// operation 1, then (after `prepare` has set the disk up again) at 2, 3, ...
// until a run completes without reaching its crash point.  After every
// crash, `check(n)` inspects the disk; after the complete run, `check(0)`.
// Returns the number of counted operations of the complete run.  `prepare`
// runs before every attempt, the first included.  Stops with a thrown
// std::runtime_error after `limit` crash points.
struct CrashSweep {
  std::function<void()> prepare{};
  std::function<void(FileSystem&)> run{};
  std::function<void(std::uint64_t crashPoint)> check{};
  std::uint64_t limit = 100000;
  CrashedWrite crashedWrite = CrashedWrite::kNothingWritten;
};
std::uint64_t sweepCrashPoints(FileSystem& inner, const CrashSweep& sweep);
// The same on a fresh disk for every attempt: `freshDisk` sets one up (before
// `prepare`) and returns the file system to wrap, which must live until the
// attempt's check has run.
std::uint64_t sweepCrashPoints(const std::function<FileSystem&()>& freshDisk, const CrashSweep& sweep);

}  // namespace korva::platform
