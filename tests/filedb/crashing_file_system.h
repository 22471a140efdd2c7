// A file system that dies: every operation that changes the disk (create,
// write, flush, close, remove, rename, directory sync) is counted, and the
// one numbered `crashAt` stops the program as a kill would - a write stops
// half-way, nothing after it reaches the disk, and no clean-up runs (every
// later call throws too).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/file_system_wrapper.h"

namespace korva::filedb::testing {

// An empty type that does not derive from std::exception, so a handler for std::exception lets it
// through; a test catches it by this type.
struct SimulatedCrash {};

// Disk-changing calls go through tick() and the others through checkAlive(), in the file system
// and in its files alike. One count therefore runs over all files in the order of the calls, and a
// test can move the crash through a run by raising `crashAt`.
class CrashingFileSystem : public platform::FileSystemWrapper {
 public:
  // The first operation has number 1, so a `crashAt` of 0, or one beyond the last operation, lets
  // the run finish and operations() then gives its length.
  CrashingFileSystem(platform::FileSystem& inner, std::uint64_t crashAt)
      : FileSystemWrapper(inner), crashAt_(crashAt) {}

  // After a crash this stays at `crashAt`, because tick() throws before it counts again.
  [[nodiscard]] std::uint64_t operations() const { return count_; }
  [[nodiscard]] bool crashed() const { return crashed_; }

  // Counts one operation; true when it is the one that crashes.
  bool tick() {
    // This must come before the count: a call made while the stack unwinds is refused and gets no
    // number.
    if (crashed_) throw SimulatedCrash{};
    if (++count_ == crashAt_) {
      crashed_ = true;
      return true;
    }
    return false;
  }
  // For calls that leave the disk as it is: they get no number, but a dead program cannot make
  // them either.
  void checkAlive() const {
    if (crashed_) throw SimulatedCrash{};
  }

  platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                            platform::OpenMode mode) override {
    // Opening an existing file is not counted; what is done to the file later is.
    checkAlive();
    return wrap(inner().open(path, mode));
  }
  platform::DosResult<std::unique_ptr<platform::File>> create(std::string_view path,
                                                              platform::OpenMode mode) override {
    // The crash comes before the inner call, so the file is not created.
    if (tick()) throw SimulatedCrash{};
    return wrap(inner().create(path, mode));
  }
  platform::DosResult<std::unique_ptr<platform::File>> createNew(std::string_view path,
                                                                 platform::OpenMode mode) override {
    if (tick()) throw SimulatedCrash{};
    return wrap(inner().createNew(path, mode));
  }
  platform::DosStatus remove(std::string_view path) override {
    if (tick()) throw SimulatedCrash{};
    return inner().remove(path);
  }
  platform::DosStatus rename(std::string_view from, std::string_view to) override {
    if (tick()) throw SimulatedCrash{};
    return inner().rename(from, to);
  }
  platform::DosStatus syncDirectory(std::string_view path) override {
    if (tick()) throw SimulatedCrash{};
    return inner().syncDirectory(path);
  }
  platform::DosResult<std::vector<platform::DirEntry>> find(std::string_view pattern,
                                                            std::uint8_t mask) override {
    checkAlive();
    return inner().find(pattern, mask);
  }
  platform::DosResult<platform::DirEntry> stat(std::string_view path) override {
    checkAlive();
    return inner().stat(path);
  }

 private:
  class CrashingFile : public platform::FileWrapper {
   public:
    CrashingFile(std::unique_ptr<platform::File> inner, CrashingFileSystem& fs)
        : FileWrapper(std::move(inner)), fs_(fs) {}
    platform::DosResult<std::size_t> read(std::span<std::uint8_t> buf) override {
      fs_.checkAlive();
      return inner().read(buf);
    }
    platform::DosStatus write(std::span<const std::uint8_t> buf) override {
      // Half the buffer, rounded down, still reaches the inner file: 5 bytes leave 2, and 1 byte
      // leaves none. Its status is dropped because the crash is thrown either way.
      if (fs_.tick()) {
        (void)inner().write(buf.first(buf.size() / 2));
        throw SimulatedCrash{};
      }
      return inner().write(buf);
    }
    platform::DosStatus flush() override {
      if (fs_.tick()) throw SimulatedCrash{};
      return inner().flush();
    }
    platform::DosStatus close() override {
      if (fs_.tick()) throw SimulatedCrash{};
      return inner().close();
    }
    platform::DosStatus truncate(std::uint64_t size) override {
      // Cutting a file changes the disk, so it takes a number too.
      if (fs_.tick()) throw SimulatedCrash{};
      return inner().truncate(size);
    }

   private:
    // Files share the count and the crashed state through this reference, so the file system must
    // outlive them.
    CrashingFileSystem& fs_;
  };

  platform::DosResult<std::unique_ptr<platform::File>> wrap(
      platform::DosResult<std::unique_ptr<platform::File>> r) {
    // An error from the inner call is passed on as it is; its operation has been counted already.
    if (!r) return r;
    return std::unique_ptr<platform::File>(std::make_unique<CrashingFile>(std::move(r.value()), *this));
  }

  std::uint64_t crashAt_;
  std::uint64_t count_ = 0;
  bool crashed_ = false;
};

}  // namespace korva::filedb::testing
