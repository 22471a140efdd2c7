#include "platform/host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "encoding/stamp.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/host_file.h"
#include "platform/local_time.h"
#include "platform/untrusted_tree.h"

namespace korva::platform {
namespace {

std::string hostJoin(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string hostParent(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string_view hostBaseName(std::string_view path) {
  auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::uint32_t stampOf(time_t t) {
  const DateTime dt = localDateTime(t);
  if (dt.year < 1980) return packStamp(DateTime{});  // 01-01-80 00:00:00, DOS's first date
  if (dt.year > 2107) return packStamp(DateTime{2107, 12, 31, 23, 59, 58});
  return packStamp(dt);
}

std::uint8_t attributesOf(std::string_view name, const struct stat& st) {
  std::uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a |= attr::kDirectory;
  } else {
    a |= attr::kArchive;  // no archive bit on the host: every file counts as changed
  }
  if ((st.st_mode & S_IWUSR) == 0) a |= attr::kReadOnly;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= attr::kHidden;
  return a;
}

// DOS search rule: hidden, system and directory entries need their bit in
// the mask; read-only and archive never exclude an entry.
bool fitsMask(std::uint8_t attributes, std::uint8_t mask) {
  constexpr std::uint8_t kSpecial = attr::kHidden | attr::kSystem | attr::kDirectory;
  return (attributes & kSpecial & ~mask) == 0;
}

DirEntry entryOf(std::string_view name, const struct stat& st) {
  DirEntry e;
  e.name = std::string(name);
  e.attributes = attributesOf(name, st);
  e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  e.stamp = stampOf(st.st_mtime);
  return e;
}

// "C:\RA\" names a directory, never a file to open or create.
bool endsInSeparator(std::string_view path) { return !path.empty() && isDosSeparator(path.back()); }

bool isDirectory(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

HostFileSystem::HostFileSystem(DriveMap drives) : drives_(std::move(drives)) {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec) return;
  if (auto loc = drives_.locate(normaliseHostPath(cwd.string()))) {
    currentDrive_ = loc->drive;
    currentDirs_[loc->drive - 'A'] = splitDosPath(loc->rest).components;
  }
}

DosResult<HostFileSystem::Target> HostFileSystem::locate(std::string_view path) const {
  // DOS reads a name up to its first NUL byte; so does the host, and the
  // lookup must agree with both.
  path = path.substr(0, path.find('\0'));
  DosPathParts parts = splitDosPath(path);
  Target t;
  if (parts.hostPath) {
    auto loc = drives_.locate(normaliseHostPath(path));
    if (!loc) return DosStatus(dos::kPathNotFound);
    t.drive = loc->drive;
    t.root = *drives_.root(loc->drive);
    t.components = splitDosPath(loc->rest).components;
    return t;
  }
  t.drive = parts.drive.value_or(currentDrive_);
  auto root = drives_.root(t.drive);
  if (!root) return DosStatus(dos::kPathNotFound);
  t.root = *root;
  if (!parts.rooted) t.components = currentDirs_[t.drive - 'A'];
  for (auto& c : parts.components) {
    if (c == "..") {
      if (!t.components.empty()) t.components.pop_back();
    } else {
      t.components.push_back(std::move(c));
    }
  }
  return t;
}

std::string HostFileSystem::givenPath(const Target& target) {
  std::string naive = target.root;
  for (const auto& c : target.components) naive = hostJoin(naive, c);
  return naive;
}

DosResult<std::string> HostFileSystem::resolve(const Target& target, bool lastMayBeMissing,
                                               struct ::stat* found) {
  const std::string naive = givenPath(target);
  struct stat st {};
  if (::stat(naive.c_str(), &st) == 0) {
    if (found) *found = st;
    return naive;
  }
  if (target.components.empty()) return DosStatus(dos::kPathNotFound);

  // The directories on the way were found before: only the last component
  // needs a look.
  const std::size_t n = target.components.size();
  std::string parentKey;
  std::string current = target.root;
  std::size_t start = 0;
  if (n >= 2) {
    parentKey.push_back(target.drive);
    for (std::size_t i = 0; i + 1 < n; ++i) parentKey += "\\" + dosUpper(target.components[i]);
    auto hit = directories_.find(parentKey);
    if (hit != directories_.end() && isDirectory(hit->second)) {
      current = hit->second;
      start = n - 1;
    }
  }
  for (std::size_t i = start; i < n; ++i) {
    const std::string& component = target.components[i];
    bool last = i + 1 == n;
    std::string candidate = hostJoin(current, component);
    // The path as given was looked at above.
    bool there = candidate != naive && ::stat(candidate.c_str(), &st) == 0;
    if (!there) {
      if (auto match = names_.find(current, component)) {
        candidate = hostJoin(current, *match);
        there = ::stat(candidate.c_str(), &st) == 0;
      }
    }
    if (!there) {
      if (!last) return DosStatus(dos::kPathNotFound);
      if (lastMayBeMissing) return hostJoin(current, component);
      return DosStatus(dos::kFileNotFound);
    }
    if (!last && !S_ISDIR(st.st_mode)) return DosStatus(dos::kPathNotFound);
    current = std::move(candidate);
    if (i + 2 == n) {
      if (directories_.size() >= kMaxDirectories) directories_.clear();
      directories_[parentKey] = current;
    }
  }
  if (found) *found = st;
  return current;
}

DosResult<std::string> HostFileSystem::resolve(std::string_view path, bool lastMayBeMissing,
                                               struct ::stat* found) {
  auto target = locate(path);
  if (!target) return DosStatus(target.code());
  return resolve(*target, lastMayBeMissing, found);
}

void HostFileSystem::beforeChange(const std::string& host) { names_.beforeChange(hostParent(host)); }

void HostFileSystem::noteAdded(const std::string& host) {
  names_.noteAdded(hostParent(host), hostBaseName(host));
}

void HostFileSystem::noteRemoved(const std::string& host) {
  names_.noteRemoved(hostParent(host), hostBaseName(host));
}

HostFileSystem::~HostFileSystem() {
  for (const auto& [path, fd] : privateHolds_) ::close(fd);
}

void HostFileSystem::forgetDirectories() { directories_.clear(); }

void HostFileSystem::forgetCachedNames() {
  directories_.clear();
  names_ = NameCache();
}

int HostFileSystem::openDescriptor(const std::string& host, OpenMode mode, int createFlags, int& access) {
  bool wantRead = mode.access != Access::kWrite;
  bool wantWrite = mode.access != Access::kRead;
  bool exclusive = mode.share != Share::kDenyNone;
  // Shared sentinel locks need a readable descriptor and exclusive ones a
  // writable one, so the descriptor is opened read/write where the host
  // allows; the access asked for is enforced by HostFile.
  int preferred = (wantWrite || exclusive) ? O_RDWR : O_RDONLY;
  int fallback = wantWrite ? (wantRead ? -1 : O_WRONLY) : O_RDONLY;
  // O_NONBLOCK: a named pipe lying where a file should be must not hang
  // the run in open(2); it is refused by adopt().
  int flags = O_CLOEXEC | O_NONBLOCK | createFlags;
  if (mode.noFollow) flags |= O_NOFOLLOW;
  access = preferred;
  int fd = ::open(host.c_str(), preferred | flags, 0666);
  if (fd < 0 && fallback >= 0 && fallback != preferred &&
      (errno == EACCES || errno == EROFS || errno == EPERM)) {
    access = fallback;
    fd = ::open(host.c_str(), fallback | flags, 0666);
  }
  return fd;
}

DosResult<std::unique_ptr<File>> HostFileSystem::adopt(int fd, int access, std::string_view dosPath,
                                                       OpenMode mode, std::uint64_t* length) {
  bool wantRead = mode.access != Access::kWrite;
  bool wantWrite = mode.access != Access::kRead;
  auto file = std::make_unique<HostFile>(fd, access, std::string(dosPath), wantRead, wantWrite);
  // One attempt at the lock, then one fstat(2) for every check, the look
  // after the lock included (the file may have been removed before it was
  // held).  A file refused below holds its lock only for these moments and
  // is refused without waiting for the sharing retries.
  DosStatus shared = file->acquireShare(mode.share, HostFile::ShareAttempts::kFirst);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return DosStatus(dosCodeFromErrno(errno));
  // Files, and character devices such as /dev/null as somewhere to write;
  // not directories, pipes, sockets or disks.  A device opened only to be
  // read is never an input file: /dev/zero would be read for ever.
  if (!S_ISREG(st.st_mode) && !(S_ISCHR(st.st_mode) && wantWrite)) return DosStatus(dos::kAccessDenied);
  // The read-only attribute is the missing owner write permission; DOS
  // refuses to write such a file even for the superuser.
  if (wantWrite && (st.st_mode & S_IWUSR) == 0) return DosStatus(dos::kAccessDenied);
  if (!shared && shared.code() == dos::kSharingViolation) {
    shared = file->acquireShare(mode.share, HostFile::ShareAttempts::kRetries);
    // The retries may end because the process that held the file has
    // removed it and let go: a second look.
    if (shared && ::fstat(fd, &st) != 0) return DosStatus(dosCodeFromErrno(errno));
  }
  if (!shared) return DosStatus(shared.code());
  // A file that is no longer there fails as it would have a moment later.
  if (st.st_nlink == 0) return DosStatus(dos::kFileNotFound);
  // O_NONBLOCK changes nothing for a regular file; a device is written
  // without it.  (No other status flag was set at the open.)
  if (!S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, 0);
  if (length) *length = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  return std::unique_ptr<File>(std::move(file));
}

DosResult<std::unique_ptr<File>> HostFileSystem::openHost(const std::string& host, std::string_view dosPath,
                                                          OpenMode mode, int createFlags,
                                                          std::uint64_t* length) {
  int access = 0;
  int fd = openDescriptor(host, mode, createFlags, access);
  if (fd < 0) return DosStatus(errno == ENXIO ? dos::kAccessDenied : dosCodeFromErrno(errno));
  return adopt(fd, access, dosPath, mode, length);
}

DosResult<std::unique_ptr<File>> HostFileSystem::open(std::string_view path, OpenMode mode) {
  if (endsInSeparator(path)) return DosStatus(dos::kPathNotFound, "opening", path);
  auto target = locate(path);
  if (!target) return DosStatus(target.code(), "opening", path);
  // The name as given is tried at once; only when it cannot be opened is
  // the path looked up component by component (letter case, the reason of
  // the failure).
  int access = 0;
  if (int fd = openDescriptor(givenPath(*target), mode, 0, access); fd >= 0)
    return adopt(fd, access, path, mode, nullptr).named("opening", path);
  auto host = resolve(*target, false);
  if (!host) return DosStatus(host.code(), "opening", path);
  return openHost(*host, path, mode, 0, nullptr).named("opening", path);
}

DosResult<std::unique_ptr<File>> HostFileSystem::create(std::string_view path, OpenMode mode) {
  if (endsInSeparator(path)) return DosStatus(dos::kPathNotFound, "creating", path);
  struct stat found {};
  auto host = resolve(path, true, &found);
  if (!host) return DosStatus(host.code(), "creating", path);
  if (mode.access == Access::kRead) mode.access = Access::kReadWrite;
  // Emptied only after the sharing lock is held, so that a file another
  // process holds is not cut short by a create that then fails.
  const bool making = found.st_nlink == 0;  // the directory changes only when the file is made
  if (making) beforeChange(*host);
  std::uint64_t length = 0;
  auto file = openHost(*host, path, mode, O_CREAT, &length);
  if (!file) return std::move(file).named("creating", path);
  if (making) noteAdded(*host);
  // Devices (/dev/null) have no length to cut.
  if (length != 0) {
    if (auto cut = (*file)->truncate(0); !cut) return DosStatus(cut.code(), "creating", path);
  }
  return std::move(file).named("creating", path);
}

DosResult<std::unique_ptr<File>> HostFileSystem::createNew(std::string_view path, OpenMode mode) {
  if (endsInSeparator(path)) return DosStatus(dos::kPathNotFound, "creating", path);
  struct stat found {};
  auto host = resolve(path, true, &found);
  if (!host) return DosStatus(host.code(), "creating", path);
  if (found.st_nlink != 0) return DosStatus(dos::kFileExists, "creating", path);
  if (mode.access == Access::kRead) mode.access = Access::kReadWrite;
  beforeChange(*host);
  auto file = createHeld(*host, path, mode);
  if (!file && file.code() == kNoUnnamedFiles) file = openHost(*host, path, mode, O_CREAT | O_EXCL, nullptr);
  if (file) noteAdded(*host);
  return std::move(file).named("creating", path);
}

// The file is made without a name, its sharing lock taken, and only then
// linked under the name: no other process ever finds the name unheld (one
// that claims files nobody holds, such as a dead run's leftovers, would
// otherwise take a file in the moment between its creation and its lock).
DosResult<std::unique_ptr<File>> HostFileSystem::createHeld(const std::string& host, std::string_view dosPath,
                                                            OpenMode mode) {
  int fd = ::open(hostParent(host).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return DosStatus(kNoUnnamedFiles);  // a file system without them: the plain way
  auto file = std::make_unique<HostFile>(fd, O_RDWR, std::string(dosPath), mode.access != Access::kWrite,
                                         mode.access != Access::kRead);
  if (auto shared = file->acquireShare(mode.share); !shared) return DosStatus(shared.code());
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno == EEXIST) return DosStatus(dos::kFileExists);
    if (errno == ENOENT && !isDirectory(hostParent(host))) return DosStatus(dos::kPathNotFound);
    return DosStatus(kNoUnnamedFiles);  // no /proc, or links refused: the plain way
  }
  return std::unique_ptr<File>(std::move(file));
}

DosStatus HostFileSystem::remove(std::string_view path) {
  if (endsInSeparator(path)) return DosStatus(dos::kPathNotFound, "removing", path);
  auto host = resolve(path, false);
  if (!host) return DosStatus(host.code(), "removing", path);
  struct stat st {};
  if (::lstat(host->c_str(), &st) != 0) return DosStatus(dosCodeFromErrno(errno), "removing", path);
  if (S_ISDIR(st.st_mode)) return DosStatus(dos::kAccessDenied, "removing", path);
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
    return DosStatus(dos::kAccessDenied, "removing", path);
  beforeChange(*host);
  if (::unlink(host->c_str()) != 0) return DosStatus(dosCodeFromErrno(errno), "removing", path);
  noteRemoved(*host);
  return {};
}

DosStatus HostFileSystem::rename(std::string_view from, std::string_view to) {
  struct stat moved {};
  auto source = resolve(from, false, &moved);
  if (!source) return DosStatus(source.code(), "renaming", from);
  struct stat replaced {};
  auto target = resolve(to, true, &replaced);
  if (!target) return DosStatus(target.code(), "renaming", from);
  std::string destination = *target;
  if (destination == *source) {
    // A change of letter case only: give the file the spelling asked for.
    destination = hostJoin(hostParent(*source), dosFileName(to));
  } else if (S_ISDIR(replaced.st_mode)) {
    return DosStatus(dos::kAccessDenied, "renaming", from);
  }
  beforeChange(*source);
  if (hostParent(destination) != hostParent(*source)) beforeChange(destination);
  if (::rename(source->c_str(), destination.c_str()) != 0)
    return DosStatus(dosCodeFromErrno(errno), "renaming", from);
  // Only a directory moved can change where a directory path leads.
  if (S_ISDIR(moved.st_mode)) forgetDirectories();
  noteRemoved(*source);
  noteAdded(destination);
  return {};
}

DosStatus HostFileSystem::makeDirectory(std::string_view path) {
  auto host = resolve(path, true);
  if (!host) return DosStatus(host.code(), "making", path);
  struct stat st {};
  if (::stat(host->c_str(), &st) == 0) return DosStatus(dos::kAccessDenied, "making", path);
  beforeChange(*host);
  if (::mkdir(host->c_str(), 0777) != 0) return DosStatus(dosCodeFromErrno(errno), "making", path);
  forgetDirectories();
  noteAdded(*host);
  return {};
}

DosStatus HostFileSystem::removeDirectory(std::string_view path) {
  auto host = resolve(path, false);
  if (!host) return DosStatus(host.code(), "removing", path);
  if (!isDirectory(*host)) return DosStatus(dos::kPathNotFound, "removing", path);
  std::error_code ec;
  auto here = std::filesystem::current_path(ec);
  if (!ec && std::filesystem::equivalent(here, *host, ec))
    return DosStatus(dos::kCurrentDirectory, "removing", path);
  beforeChange(*host);
  if (::rmdir(host->c_str()) != 0) {
    int err = errno;
    return DosStatus((err == ENOTEMPTY || err == EEXIST) ? dos::kAccessDenied : dosCodeFromErrno(err),
                     "removing", path);
  }
  forgetDirectories();
  noteRemoved(*host);
  names_.forget(*host);
  return {};
}

DosStatus HostFileSystem::syncDirectory(std::string_view path) {
  auto target = locate(path);
  if (!target) return DosStatus(target.code(), "syncing", path);
  // The directory as named is opened at once, looked up only when that fails.
  int fd = ::open(givenPath(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    auto host = resolve(*target, false);
    if (!host) return DosStatus(host.code(), "syncing", path);
    fd = ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOTDIR ? dos::kPathNotFound : dosCodeFromErrno(errno);
  }
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // A file system that cannot sync a directory (EINVAL, ENOTSUP) has no more
  // to give: that is success.  Any other failure is the failure of the step
  // that needed the sync (docs/platform.md, "Durability").
  if (rc != 0 && err != EINVAL && err != ENOTSUP && err != EOPNOTSUPP)
    return DosStatus(dosCodeFromErrno(err), "syncing", path);
  return {};
}

DosStatus HostFileSystem::changeDirectory(std::string_view path) {
  DosPathParts parts = splitDosPath(path);
  if (parts.drive && !drives_.root(*parts.drive)) return DosStatus(dos::kInvalidDrive, "changing to", path);
  auto target = locate(path);
  if (!target) return DosStatus(target.code(), "changing to", path);
  auto host = resolve(*target, false);
  if (!host) return DosStatus(dos::kPathNotFound, "changing to", path);
  if (!isDirectory(*host)) return DosStatus(dos::kPathNotFound, "changing to", path);
  if (::chdir(host->c_str()) != 0) return DosStatus(dosCodeFromErrno(errno), "changing to", path);
  currentDrive_ = target->drive;
  currentDirs_[target->drive - 'A'] = target->components;
  return {};
}

std::string HostFileSystem::currentDirectory() {
  std::string out;
  out.push_back(currentDrive_);
  out += ":\\";
  const auto& dirs = currentDirs_[currentDrive_ - 'A'];
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    if (i > 0) out.push_back('\\');
    out += dosUpper(dirs[i]);
  }
  return out;
}

DosResult<std::vector<DirEntry>> HostFileSystem::find(std::string_view pattern, std::uint8_t mask) {
  std::string_view dirPart = dosDirectoryPart(pattern);
  std::string_view namePart = dosFileName(pattern);
  if (namePart.empty() || mask == attr::kVolume) return DosStatus(dos::kNoMoreFiles);
  auto target = locate(dirPart);
  if (!target) return DosStatus(target.code());
  auto dir = resolve(*target, false);
  if (!dir) return DosStatus(dos::kPathNotFound);
  if (!isDirectory(*dir)) return DosStatus(dos::kPathNotFound);

  std::vector<DirEntry> found;
  struct stat st {};
  if (!hasWildcards(namePart)) {
    // One name: no directory scan, so that a name is found at once in a
    // directory of any size.
    std::string host = hostJoin(*dir, namePart);
    if (::stat(host.c_str(), &st) != 0) {
      auto match = names_.find(*dir, namePart);
      if (!match) return DosStatus(dos::kNoMoreFiles);
      host = hostJoin(*dir, *match);
      if (::stat(host.c_str(), &st) != 0) return DosStatus(dos::kNoMoreFiles);
    }
    std::string_view actual = hostBaseName(host);
    DirEntry e = entryOf(actual, st);
    // The caller named this entry: it is reported whatever its form (a
    // configuration file given on the command line may have a long name).
    if (!fitsMask(e.attributes, mask)) return DosStatus(dos::kNoMoreFiles);
    found.push_back(std::move(e));
    return found;
  }

  int dirFd = ::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return DosStatus(dosCodeFromErrno(errno));
  DIR* stream = ::fdopendir(dirFd);
  if (!stream) {
    int err = errno;
    ::close(dirFd);
    return DosStatus(dosCodeFromErrno(err));
  }
  std::vector<std::pair<std::string, DirEntry>> keyed;  // upper-case name first, for the order
  while (dirent* d = ::readdir(stream)) {
    std::string_view name = d->d_name;
    if (name == "." || name == ".." || !isDosName(name) || !matchesDosPattern(name, namePart)) continue;
    if (::fstatat(dirFd, d->d_name, &st, 0) != 0) continue;  // vanished, or a dangling link
    DirEntry e = entryOf(name, st);
    if (fitsMask(e.attributes, mask)) keyed.emplace_back(dosUpper(name), std::move(e));
  }
  ::closedir(stream);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
  });
  found.reserve(keyed.size() + 2);
  for (auto& [key, e] : keyed) found.push_back(std::move(e));
  // Below the root a directory has "." and "..", as on DOS; a search for
  // "*.*" with directories allowed thus finds an entry even in an empty one.
  if (!target->components.empty() && (mask & attr::kDirectory) != 0) {
    std::vector<DirEntry> dots;
    for (std::string_view dot : {".", ".."}) {
      std::string host = dot == "." ? *dir : hostParent(*dir);
      if (matchesDosPattern(dot, namePart) && ::stat(host.c_str(), &st) == 0)
        dots.push_back(entryOf(dot, st));
    }
    found.insert(found.begin(), dots.begin(), dots.end());
  }
  if (found.empty()) return DosStatus(dos::kNoMoreFiles);
  return found;
}

DosResult<std::vector<HostName>> HostFileSystem::listNames(std::string_view directory) {
  auto dir = resolve(directory, false);
  if (!dir) return DosStatus(dos::kPathNotFound);
  int dirFd = ::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0)
    return DosStatus(errno == ENOTDIR || errno == ENOENT ? dos::kPathNotFound : dosCodeFromErrno(errno));
  DIR* stream = ::fdopendir(dirFd);
  if (!stream) {
    int err = errno;
    ::close(dirFd);
    return DosStatus(dosCodeFromErrno(err));
  }
  std::vector<HostName> out;
  int err = 0;
  for (;;) {
    errno = 0;
    dirent* d = ::readdir(stream);
    if (!d) {
      err = errno;
      break;
    }
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    bool isFile = d->d_type == DT_REG;
    if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
      struct stat st {};
      isFile = ::fstatat(dirFd, d->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    out.push_back({std::string(name), isFile});
  }
  ::closedir(stream);
  if (err != 0) return DosStatus(dosCodeFromErrno(err));
  return out;
}

DosResult<DirEntry> HostFileSystem::stat(std::string_view path) {
  struct stat st {};
  auto host = resolve(path, false, &st);
  if (!host) return DosStatus(host.code());
  auto target = locate(path);
  std::string_view name = (target && target->components.empty()) ? std::string_view() : hostBaseName(*host);
  return entryOf(name, st);
}

bool HostFileSystem::isRegularFile(std::string_view path) {
  auto host = resolve(path, false);
  if (!host) return false;
  struct stat st {};
  return ::lstat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

DosStatus HostFileSystem::setFileStamp(std::string_view path, std::uint32_t stamp) {
  auto host = resolve(path, false);
  if (!host) return DosStatus(host.code(), "stamping", path);
  if (const std::uint16_t code = setHostFileStamp(*host, stamp)) return DosStatus(code, "stamping", path);
  return {};
}

DosResult<std::uint64_t> HostFileSystem::freeSpace(std::string_view path) {
  auto host = resolve(path, false);
  if (!host) return DosStatus(host.code());
  struct statvfs vfs {};
  if (::statvfs(host->c_str(), &vfs) != 0) return DosStatus(dosCodeFromErrno(errno));
  return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

DosResult<std::string> HostFileSystem::makePrivateDirectory(std::string_view parent) {
  auto host = resolve(parent, false);
  if (!host) return DosStatus(host.code());
  if (!isDirectory(*host)) return DosStatus(dos::kPathNotFound);
  names_.beforeChange(*host);
  int error = 0;
  std::string made = untrusted::makePrivateDirectory(*host, error);
  if (made.empty()) return DosStatus(dosCodeFromErrno(error));
  if (int held = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); held >= 0) {
    if (::flock(held, LOCK_EX | LOCK_NB) == 0)
      privateHolds_[made] = held;
    else
      ::close(held);
  }
  forgetDirectories();
  noteAdded(made);
  return joinDosPath(parent, hostBaseName(made));
}

DosResult<std::size_t> HostFileSystem::removeUnsafeEntries(std::string_view directory) {
  auto host = resolve(directory, false);
  if (!host) return DosStatus(host.code());
  long removed = untrusted::removeUnsafeEntries(*host);
  if (removed < 0) return DosStatus(dosCodeFromErrno(errno));
  forgetDirectories();
  names_.forget(*host);
  return static_cast<std::size_t>(removed);
}

DosStatus HostFileSystem::removeTree(std::string_view directory) {
  auto host = resolve(directory, false);
  if (!host) return host.code() == dos::kFileNotFound ? DosStatus() : host.code();
  std::error_code ec;
  auto here = std::filesystem::current_path(ec);
  if (!ec && std::filesystem::equivalent(here, *host, ec)) return dos::kCurrentDirectory;
  beforeChange(*host);
  if (int rc = untrusted::removeTree(*host); rc != 0) return dosCodeFromErrno(rc);
  if (auto held = privateHolds_.find(*host); held != privateHolds_.end()) {
    ::close(held->second);
    privateHolds_.erase(held);
  }
  forgetDirectories();
  noteRemoved(*host);
  names_.forget(*host);
  return {};
}

namespace {

bool isPrivateDirectoryName(std::string_view name) {
  if (name.size() != 8 || name[0] != 'K') return false;
  for (char c : name.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

DosResult<std::vector<std::string>> HostFileSystem::removeAbandonedPrivateDirectories(
    std::string_view parent) {
  auto host = resolve(parent, false);
  if (!host) return DosStatus(host.code());
  std::vector<std::string> removed;
  std::error_code ec;
  std::vector<std::string> candidates;
  for (const auto& entry : std::filesystem::directory_iterator(*host, ec)) {
    const std::string name = entry.path().filename().string();
    if (isPrivateDirectoryName(name) && entry.is_directory(ec) && !entry.is_symlink(ec))
      candidates.push_back(entry.path().string());
  }
  const std::time_t now = std::time(nullptr);
  for (const std::string& path : candidates) {
    if (privateHolds_.count(path) != 0) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Held by a live copy, or made a moment ago by one that has not yet
    // taken its hold: not abandoned.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool settled = ::fstat(fd, &st) == 0 && now - st.st_mtime > 60;
    const bool abandoned = free && settled;
    if (abandoned) {
      beforeChange(path);
      if (untrusted::removeTree(path) == 0) removed.push_back(joinDosPath(parent, hostBaseName(path)));
    }
    ::close(fd);
  }
  if (!removed.empty()) {
    forgetDirectories();
    names_.forget(*host);
  }
  return removed;
}

DosResult<std::uint64_t> HostFileSystem::treeSize(std::string_view directory) {
  auto host = resolve(directory, false);
  if (!host) return DosStatus(host.code());
  const long long total = untrusted::treeSize(*host);
  if (total < 0) return DosStatus(dosCodeFromErrno(errno));
  return static_cast<std::uint64_t>(total);
}

void HostFileSystem::runProgramWriting(std::string_view path, const std::function<void()>& program) {
  auto host = resolve(path, true);
  if (!host) {
    program();
    return;
  }
  // A listing that is no longer current is dropped before the program
  // runs; one that is current follows the program's file.
  beforeChange(*host);
  program();
  struct stat st {};
  if (::lstat(host->c_str(), &st) == 0)
    noteAdded(*host);
  else
    noteRemoved(*host);
}

DosResult<std::vector<std::string>> HostFileSystem::expandFiles(std::string_view pattern) {
  std::string_view dirPart = dosDirectoryPart(pattern);
  std::string_view namePart = dosFileName(pattern);
  if (namePart.empty()) return DosStatus(dos::kNoMoreFiles);
  auto target = locate(dirPart);
  if (!target) return DosStatus(target.code());
  auto dir = resolve(*target, false);
  if (!dir) return DosStatus(dos::kPathNotFound);
  if (!isDirectory(*dir)) return DosStatus(dos::kPathNotFound);
  std::vector<std::string> found;
  struct stat st {};
  if (!hasWildcards(namePart)) {
    auto one = resolve(pattern, false);
    if (!one) return DosStatus(dos::kNoMoreFiles);
    if (::stat(one->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return DosStatus(dos::kNoMoreFiles);
    found.push_back(*one);
    return found;
  }
  const bool everyName = namePart == "*.*" || namePart == "*.???" || namePart == "????????.???";
  int dirFd = ::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return DosStatus(dosCodeFromErrno(errno));
  DIR* stream = ::fdopendir(dirFd);
  if (!stream) {
    int err = errno;
    ::close(dirFd);
    return DosStatus(dosCodeFromErrno(err));
  }
  std::vector<std::string> names;
  while (dirent* d = ::readdir(stream)) {
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    if (!everyName && !matchesDosPattern(name, namePart)) continue;
    if (::fstatat(dirFd, d->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    names.emplace_back(name);
  }
  ::closedir(stream);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) found.push_back(hostJoin(*dir, name));
  if (found.empty()) return DosStatus(dos::kNoMoreFiles);
  return found;
}

DosResult<std::string> HostFileSystem::hostPath(std::string_view path) { return resolve(path, true); }

DosResult<std::string> HostFileSystem::dosPathOf(std::string_view host) {
  std::string normal = normaliseHostPath(host);
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(normal, ec);
  if (!ec) normal = normaliseHostPath(canonical.string());
  auto loc = drives_.locate(normal);
  if (!loc) return DosStatus(dos::kPathNotFound);
  std::string out;
  out.push_back(loc->drive);
  out += ":\\";
  for (char c : loc->rest) out.push_back(c == '/' ? '\\' : c);
  return dosUpper(out);
}

}  // namespace korva::platform
