// An open host file under its DOS name, with DOS sharing and region locks
// built on open-file-description (OFD) locks.
//
// The sharing protocol (docs/platform.md): every open holds a lock on the
// sentinel byte at kShareSentinelOffset, far above any data offset a DOS
// program can reach.  A deny-none open holds a shared lock there; every other
// sharing mode (compatibility, deny-all, deny-read, deny-write) needs an
// exclusive one.  So an open in compatibility mode fails while any other open
// description holds the file, and a deny-none open fails while a
// compatibility open is in progress.  Conflicts are retried three times, as
// DOS's sharing retry count does, then reported as 32.  On a file system
// without record locks, files open and lock as under DOS without SHARE:
// always, and without sharing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace korva::platform {

inline constexpr std::uint64_t kShareSentinelOffset = 0x4000000000000000ull;
inline constexpr std::uint64_t kShareSentinelLength = 1;

class HostFile final : public File {
 public:
  // Takes over fd (opened with O_CLOEXEC), whose access mode (O_RDONLY,
  // O_WRONLY or O_RDWR) is `descriptorAccess`.  `readable`/`writable` are
  // the access the caller asked for; the descriptor may allow more.
  HostFile(int fd, int descriptorAccess, std::string dosPath, bool readable, bool writable);
  ~HostFile() override;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // The DOS sharing retries: the first attempt alone, or the ones after it.
  enum class ShareAttempts { kAll, kFirst, kRetries };
  // Takes the sentinel lock for the sharing mode.  32 on a conflict.
  [[nodiscard]] DosStatus acquireShare(Share share, ShareAttempts attempts = ShareAttempts::kAll);

  DosResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  // pread(2): the position stays, and several threads may read at once.
  DosResult<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> buf) override;
  [[nodiscard]] bool readsAtFromAnyThread() const override { return true; }
  DosStatus write(std::span<const std::uint8_t> buf) override;
  DosStatus seek(std::uint64_t offset) override;
  DosResult<std::uint64_t> position() override;
  DosResult<std::uint64_t> size() override;
  DosStatus truncate(std::uint64_t size) override;
  DosStatus flush() override;
  void startWriteBack(std::uint64_t offset, std::uint64_t length) override;
  [[nodiscard]] bool writesFromAnyThread() const override { return true; }
  DosStatus close() override;
  DosStatus lockRegion(std::uint64_t offset, std::uint64_t length) override;
  DosStatus unlockRegion(std::uint64_t offset, std::uint64_t length) override;
  // copy_file_range(2) when the source is a host file too, read and write
  // where the kernel cannot copy between the two.
  DosResult<std::uint64_t> copyFrom(File& source, std::uint64_t length) override;
  File* copySource() override { return this; }
  [[nodiscard]] const std::string& dosPath() const override { return dosPath_; }
  DosResult<bool> isUnlinked() override;

 private:
  // Sets an OFD lock; when the descriptor's access does not allow the kind
  // of lock, a conflict is detected with F_OFD_GETLK and a shared lock is
  // held instead where possible.
  [[nodiscard]] DosStatus setLock(short type, std::uint64_t offset, std::uint64_t length,
                                  std::uint16_t conflictCode, ShareAttempts attempts = ShareAttempts::kAll);

  [[nodiscard]] static bool lockingUnsupported(int err);
  // A failure of `operation` on this file.
  [[nodiscard]] DosStatus failed(std::string_view operation, std::uint16_t code) const {
    return {code, operation, dosPath_};
  }

  int fd_ = -1;
  std::string dosPath_;
  bool readable_;
  bool writable_;
  bool fdReadable_ = false;
  bool fdWritable_ = false;
};

}  // namespace korva::platform
