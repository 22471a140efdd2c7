/*
 * Creates, measures and clears directory trees. The walks go through open directory descriptors,
 * so entries are reached relative to the directory in hand and symbolic links below it are not
 * followed. emptyDirectory and bytesBelow recurse over the names from entryNames, holding a
 * descriptor open per level. removeUnsafeEntries keeps the regular files directly in a directory
 * and removes other entries, while removeTree takes the directory itself too.
 */
#include "platform/untrusted_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

namespace korva::platform::untrusted {
namespace {

// The names of a directory opened by descriptor (the descriptor stays open).
std::vector<std::string> entryNames(int dirFd) {
  std::vector<std::string> names;
  // closedir also closes the descriptor under the stream, so the stream gets a duplicate. Both
  // share one read position, hence the rewinddir before reading.
  int copy = ::dup(dirFd);
  if (copy < 0) return names;
  DIR* stream = ::fdopendir(copy);
  if (stream == nullptr) {
    ::close(copy);
    return names;
  }
  ::rewinddir(stream);
  while (dirent* d = ::readdir(stream)) {
    std::string name = d->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(stream);
  return names;
}

// Empties the directory open as dirFd, depth first; links are removed as
// links.  0 or the first errno.
int emptyDirectory(int dirFd, int depth) {
  // Bounds the recursion and the descriptors it holds open; a deeper directory is left in place,
  // so its parents cannot be removed either.
  if (depth > 64) return ELOOP;
  int firstError = 0;
  for (const std::string& name : entryNames(dirFd)) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) {
        // A directory without search or write permission (an archive can
        // store one) is opened up first: it is ours.
        ::fchmod(sub, 0700);
        int rc = emptyDirectory(sub, depth + 1);
        ::close(sub);
        // Recorded before the removal below, so the cause from inside is kept rather than the "not
        // empty" error that follows from it.
        if (rc != 0 && firstError == 0) firstError = rc;
      }
      if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && firstError == 0)
        firstError = errno;
    } else if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT && firstError == 0) {
      firstError = errno;
    }
  }
  return firstError;
}

// The bytes of the regular files below the directory open as dirFd.
long long bytesBelow(int dirFd, int depth) {
  if (depth > 64) return 0;
  long long total = 0;
  for (const std::string& name : entryNames(dirFd)) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      // Adds the file's length, not the disk blocks it uses, so a sparse file counts in full.
      total += static_cast<long long>(st.st_size);
    } else if (S_ISDIR(st.st_mode)) {
      int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      total += bytesBelow(sub, depth + 1);
      ::close(sub);
    }
  }
  return total;
}

}  // namespace

std::string makePrivateDirectory(const std::string& parent, int& error) {
  std::random_device device;
  std::uniform_int_distribution<unsigned> digits(0, 9999999);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string number = std::to_string(digits(device));
    // Pads to seven digits, so 42 gives K0000042; the largest draw, 9999999, needs no padding.
    std::string name = "K" + std::string(7 - number.size(), '0') + number;
    std::string path = parent.empty() || parent.back() == '/' ? parent + name : parent + "/" + name;
    // mkdir fails on an existing name, so success means this call made the directory. Only EEXIST
    // leads to another draw.
    if (::mkdir(path.c_str(), 0700) == 0) {
      error = 0;
      return path;
    }
    if (errno != EEXIST) {
      error = errno;
      return {};
    }
  }
  error = EEXIST;
  return {};
}

long removeUnsafeEntries(const std::string& directory) {
  int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return -1;
  long removed = 0;
  for (const std::string& name : entryNames(dirFd)) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) continue;
    if (S_ISDIR(st.st_mode)) {
      int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) {
        ::fchmod(sub, 0700);
        (void)emptyDirectory(sub, 1);
        ::close(sub);
      }
      // Counts entries of the top level only: a directory with fifty files in it adds one, and one
      // that could not be emptied adds nothing.
      if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
    } else if (::unlinkat(dirFd, name.c_str(), 0) == 0) {
      ++removed;
    }
  }
  ::close(dirFd);
  return removed;
}

long long treeSize(const std::string& directory) {
  int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return -1;
  const long long total = bytesBelow(dirFd, 0);
  ::close(dirFd);
  return total;
}

int removeTree(const std::string& directory) {
  struct stat st {};
  if (::lstat(directory.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  // A link or plain file given as the path is itself unlinked; a link's target stays.
  if (!S_ISDIR(st.st_mode)) return ::unlink(directory.c_str()) == 0 ? 0 : errno;
  int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return errno;
  ::fchmod(dirFd, 0700);
  int rc = emptyDirectory(dirFd, 0);
  ::close(dirFd);
  // The caller gets rmdir's errno, not the first one from inside the tree.
  if (::rmdir(directory.c_str()) != 0) return errno == ENOENT ? 0 : errno;
  (void)rc;  // whatever was left made rmdir fail above
  return 0;
}

}  // namespace korva::platform::untrusted
