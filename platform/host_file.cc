#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

namespace korva::platform {
namespace {

constexpr int kShareRetries = 3;
// Copies from this size on have their writing to the disk started at once.
constexpr std::uint64_t kWriteBackFrom = 1 << 20;
constexpr auto kShareRetryPause = std::chrono::milliseconds(5);

flock makeLock(short type, std::uint64_t offset, std::uint64_t length) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;  // required for OFD locks
  return lock;
}

}  // namespace

HostFile::HostFile(int fd, int descriptorAccess, std::string dosPath, bool readable, bool writable)
    : fd_(fd),
      dosPath_(std::move(dosPath)),
      readable_(readable),
      writable_(writable),
      fdReadable_(descriptorAccess == O_RDONLY || descriptorAccess == O_RDWR),
      fdWritable_(descriptorAccess == O_WRONLY || descriptorAccess == O_RDWR) {}

HostFile::~HostFile() {
  if (fd_ >= 0) ::close(fd_);
}

DosStatus HostFile::setLock(short type, std::uint64_t offset, std::uint64_t length,
                            std::uint16_t conflictCode, ShareAttempts attempts) {
  bool canHold = type == F_UNLCK || (type == F_RDLCK && fdReadable_) || (type == F_WRLCK && fdWritable_);
  const int last = attempts == ShareAttempts::kFirst ? 0 : kShareRetries;
  for (int attempt = attempts == ShareAttempts::kRetries ? 1 : 0;; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kShareRetryPause);
    int rc;
    if (canHold) {
      flock lock = makeLock(type, offset, length);
      rc = ::fcntl(fd_, F_OFD_SETLK, &lock);
    } else {
      // The descriptor cannot carry this lock: test for a conflicting one and
      // hold what the descriptor allows, so that others still see this open.
      flock probe = makeLock(type, offset, length);
      rc = ::fcntl(fd_, F_OFD_GETLK, &probe);
      if (rc == 0 && probe.l_type != F_UNLCK) {
        rc = -1;
        errno = EAGAIN;
      } else if (rc == 0 && type == F_WRLCK && fdReadable_) {
        flock hold = makeLock(F_RDLCK, offset, length);
        rc = ::fcntl(fd_, F_OFD_SETLK, &hold);
      }
    }
    if (rc == 0) return {};
    int err = errno;
    // A file system without record locks is like DOS without SHARE: files
    // open, regions lock, and nothing is shared.
    if (lockingUnsupported(err)) return {};
    if (err != EAGAIN && err != EACCES) return dosCodeFromErrno(err);
    if (attempt >= last) return conflictCode;
  }
}

bool HostFile::lockingUnsupported(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS; }

DosStatus HostFile::acquireShare(Share share, ShareAttempts attempts) {
  short type = share == Share::kDenyNone ? F_RDLCK : F_WRLCK;
  return setLock(type, kShareSentinelOffset, kShareSentinelLength, dos::kSharingViolation, attempts);
}

namespace {

// Reads until buf is full or the file ends: at the position (and moving
// it) without an offset, at the offset (leaving the position) with one.
DosResult<std::size_t> readFully(int fd, std::span<std::uint8_t> buf, std::optional<std::uint64_t> offset) {
  std::size_t done = 0;
  while (done < buf.size()) {
    const ssize_t n =
        offset ? ::pread(fd, buf.data() + done, buf.size() - done, static_cast<off_t>(*offset + done))
               : ::read(fd, buf.data() + done, buf.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosStatus(dosCodeFromErrno(errno));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

DosResult<std::size_t> HostFile::read(std::span<std::uint8_t> buf) {
  if (fd_ < 0) return failed("reading", dos::kInvalidHandle);
  if (!readable_) return failed("reading", dos::kAccessDenied);
  return readFully(fd_, buf, std::nullopt).named("reading", dosPath_);
}

DosResult<std::size_t> HostFile::readAt(std::uint64_t offset, std::span<std::uint8_t> buf) {
  if (fd_ < 0) return failed("reading", dos::kInvalidHandle);
  if (!readable_) return failed("reading", dos::kAccessDenied);
  return readFully(fd_, buf, offset).named("reading", dosPath_);
}

DosStatus HostFile::write(std::span<const std::uint8_t> buf) {
  if (fd_ < 0) return failed("writing", dos::kInvalidHandle);
  if (!writable_) return failed("writing", dos::kAccessDenied);
  std::size_t done = 0;
  while (done < buf.size()) {
    ssize_t n = ::write(fd_, buf.data() + done, buf.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed("writing", dosCodeFromErrno(errno));
    }
    if (n == 0) return failed("writing", dos::kDiskWrite);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

DosStatus HostFile::seek(std::uint64_t offset) {
  if (fd_ < 0) return failed("seeking in", dos::kInvalidHandle);
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    return failed("seeking in", dosCodeFromErrno(errno));
  return {};
}

DosResult<std::uint64_t> HostFile::position() {
  if (fd_ < 0) return failed("seeking in", dos::kInvalidHandle);
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) return failed("seeking in", dosCodeFromErrno(errno));
  return static_cast<std::uint64_t>(pos);
}

DosResult<std::uint64_t> HostFile::size() {
  if (fd_ < 0) return failed("reading the size of", dos::kInvalidHandle);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return failed("reading the size of", dosCodeFromErrno(errno));
  return static_cast<std::uint64_t>(st.st_size);
}

DosStatus HostFile::truncate(std::uint64_t size) {
  if (fd_ < 0) return failed("cutting", dos::kInvalidHandle);
  if (!writable_) return failed("cutting", dos::kAccessDenied);
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return failed("cutting", dosCodeFromErrno(errno));
  return {};
}

DosStatus HostFile::flush() {
  if (fd_ < 0) return failed("flushing", dos::kInvalidHandle);
  if (::fsync(fd_) != 0) return failed("flushing", dosCodeFromErrno(errno));
  return {};
}

void HostFile::startWriteBack(std::uint64_t offset, std::uint64_t length) {
  // Asynchronous: the pages are queued for writing and the call returns.
  // A failure here (a file system that cannot do it, an I/O error) is left
  // to the flush that must follow, which reports write-back errors itself.
  if (fd_ >= 0 && length > 0)
    (void)::sync_file_range(fd_, static_cast<off64_t>(offset), static_cast<off64_t>(length),
                            SYNC_FILE_RANGE_WRITE);
}

DosStatus HostFile::close() {
  if (fd_ < 0) return failed("closing", dos::kInvalidHandle);
  int fd = fd_;
  fd_ = -1;
  // The descriptor is gone after close(2) whatever it reports; an error
  // here is a write-back failure (disk full on NFS, EIO).
  if (::close(fd) != 0 && errno != EINTR) return failed("closing", dosCodeFromErrno(errno));
  return {};
}

DosResult<std::uint64_t> HostFile::copyFrom(File& source, std::uint64_t length) {
  if (fd_ < 0) return failed("copying into", dos::kInvalidHandle);
  if (!writable_) return failed("copying into", dos::kAccessDenied);
  auto* from = dynamic_cast<HostFile*>(source.copySource());
  if (from == nullptr || from->fd_ < 0 || !from->readable_) return File::copyFrom(source, length);
  constexpr std::uint64_t kPiece = 1ull << 30;
  std::uint64_t done = 0;
  while (done < length) {
    const auto piece = static_cast<std::size_t>(std::min(kPiece, length - done));
    const ssize_t n = ::copy_file_range(from->fd_, nullptr, fd_, nullptr, piece, 0);
    if (n < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      // Files the kernel will not copy between (other file systems on old
      // kernels, special files): the rest goes through memory.
      if (err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF) {
        auto rest = File::copyFrom(source, length - done);
        if (!rest) return rest;
        return done + rest.value();
      }
      return failed("copying into", dosCodeFromErrno(err));
    }
    if (n == 0) break;
    done += static_cast<std::uint64_t>(n);
  }
  // Every copy is made to be flushed: the disk starts on it now, while the
  // program goes on to the next one, as a file system does on its own for
  // a file rewritten in place.  Only a hint; the flush reports any error.
  if (done >= kWriteBackFrom) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  return done;
}

DosResult<bool> HostFile::isUnlinked() {
  if (fd_ < 0) return failed("reading the size of", dos::kInvalidHandle);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return failed("reading the size of", dosCodeFromErrno(errno));
  return st.st_nlink == 0;
}

DosStatus HostFile::lockRegion(std::uint64_t offset, std::uint64_t length) {
  if (fd_ < 0) return failed("locking", dos::kInvalidHandle);
  if (length == 0) return {};
  if (offset >= kShareSentinelOffset || length > kShareSentinelOffset - offset)
    return failed("locking", dos::kLockViolation);
  return setLock(F_WRLCK, offset, length, dos::kLockViolation).named("locking", dosPath_);
}

DosStatus HostFile::unlockRegion(std::uint64_t offset, std::uint64_t length) {
  if (fd_ < 0) return failed("unlocking", dos::kInvalidHandle);
  if (length == 0) return {};
  if (offset >= kShareSentinelOffset || length > kShareSentinelOffset - offset)
    return failed("unlocking", dos::kLockViolation);
  return setLock(F_UNLCK, offset, length, dos::kLockViolation).named("unlocking", dosPath_);
}

}  // namespace korva::platform
