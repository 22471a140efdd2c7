// Files and directories under DOS names.
//
// Every path the system handles is a DOS path ("C:\RA\FILES.RA"); the host
// implementation maps drives to host directories (KORVA_DRIVE_X), looks up
// components without regard to case and applies DOS sharing through OFD
// locks.  docs/platform.md describes the mapping and the sharing protocol.
//
// Tests substitute the interface (or wrap the host one, overriding a single
// call) to inject failures: disk full on the Nth write, a vanished file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace korva::platform {

enum class Access { kRead, kWrite, kReadWrite };

// DOS sharing modes.  kCompatibility is used only by the in-use test of a
// description file: it fails while any other process holds the file open
// deny-none.
enum class Share { kCompatibility, kDenyAll, kDenyWrite, kDenyRead, kDenyNone };

struct OpenMode {
  Access access = Access::kReadWrite;
  Share share = Share::kDenyNone;
  // The last component must not be a symbolic link (O_NOFOLLOW): files
  // that came out of an archive are read so.
  bool noFollow = false;
};

// DOS attribute bits of directory entries and search masks.
namespace attr {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolume = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
inline constexpr std::uint8_t kAny = 0x3F;
}  // namespace attr

// An open file.  Closing happens in the destructor (errors ignored) or in
// close() (errors reported).
class File {
 public:
  virtual ~File() = default;

  // Reads up to buf.size() bytes at the current position; fewer at the end of
  // the file.  Returns the number read.
  virtual DosResult<std::size_t> read(std::span<std::uint8_t> buf) = 0;
  // Reads up to buf.size() bytes at `offset`; fewer at the end of the file.
  // Host files leave the position where it was; this default reads through
  // seek() and read(), so it moves the position and a wrapper sees both.
  virtual DosResult<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> buf);
  // Whether readAt() may be called from several threads at once.  Host files
  // may; a wrapper may not unless it says so (see writesFromAnyThread).
  [[nodiscard]] virtual bool readsAtFromAnyThread() const { return false; }
  // Writes all of buf or fails; a short write is reported as disk full (101).
  virtual DosStatus write(std::span<const std::uint8_t> buf) = 0;
  virtual DosStatus seek(std::uint64_t offset) = 0;
  virtual DosResult<std::uint64_t> position() = 0;
  virtual DosResult<std::uint64_t> size() = 0;
  virtual DosStatus truncate(std::uint64_t size) = 0;
  // Forces written data to the disk (fsync).
  virtual DosStatus flush() = 0;
  // Starts writing the data in [offset, offset + length) to the disk and
  // returns without waiting, so that a later flush() has less left to wait
  // for.  Only a hint: it forces nothing and reports nothing (flush() does
  // both); files that cannot start a write-back ignore it.
  virtual void startWriteBack(std::uint64_t /*offset*/, std::uint64_t /*length*/) {}
  // Whether the file may be written, flushed and told to start its
  // write-back from another thread than the one that opened it (one thread
  // at a time, the hand-over ordered by the caller).  Host files may; a
  // wrapper may not unless it says so, as it may keep state of its own
  // (the fault-injecting file system counts every operation in order).
  [[nodiscard]] virtual bool writesFromAnyThread() const { return false; }
  virtual DosStatus close() = 0;

  // Region locks as DOS function 5Ch: a conflict with another process is 33.
  virtual DosStatus lockRegion(std::uint64_t offset, std::uint64_t length) = 0;
  virtual DosStatus unlockRegion(std::uint64_t offset, std::uint64_t length) = 0;

  // The DOS name the file was opened under.
  [[nodiscard]] virtual const std::string& dosPath() const = 0;

  // Copies up to `length` bytes from source's current position to this
  // file's, both positions moving on as with read and write; fewer at the
  // source's end.  Returns the number copied.  Host files copy inside the
  // kernel (extents may be shared); this default reads and writes through
  // the two files' own calls, so a wrapper that does not let copies through
  // sees every write.
  virtual DosResult<std::uint64_t> copyFrom(File& source, std::uint64_t length);
  // The file a kernel copy may read directly in place of this one: the host
  // file beneath wrappers that let copies through; none by default.
  virtual File* copySource() { return nullptr; }
  // Whether the file has lost its name since it was opened: removed, or
  // another file renamed over it, so that an open of the name now reaches
  // another file or none.  Files that no other process can change keep
  // their name.
  virtual DosResult<bool> isUnlinked() { return false; }

  // Convenience: reads exactly buf.size() bytes or throws DosError 100.
  void readExact(std::span<std::uint8_t> buf, ErrorTag tag);
  // The same at `offset` (readAt).
  void readExactAt(std::uint64_t offset, std::span<std::uint8_t> buf, ErrorTag tag);
  // Convenience: write or throw DosError with the write's code.
  void writeAll(std::span<const std::uint8_t> buf, ErrorTag tag);
  // Convenience: copies the rest of source (copyFrom) or throws.
  std::uint64_t copyAll(File& source, ErrorTag tag);
};

struct DirEntry {
  std::string name;  // as on the host (an 8.3 name; letter case kept)
  std::uint8_t attributes = 0;
  std::uint64_t size = 0;
  std::uint32_t stamp = 0;  // modification time as a DOS stamp (local time)
};

// A directory entry by its host name alone, whatever the name's form.
struct HostName {
  std::string name;
  bool isFile = false;  // a regular file (through a symbolic link too)
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file.
  virtual DosResult<std::unique_ptr<File>> open(std::string_view path, OpenMode mode = {}) = 0;
  // Creates a file, or empties an existing one.
  virtual DosResult<std::unique_ptr<File>> create(std::string_view path, OpenMode mode = {}) = 0;
  // Creates a file only when none of that name exists (80 otherwise).
  virtual DosResult<std::unique_ptr<File>> createNew(std::string_view path, OpenMode mode = {}) = 0;

  virtual DosStatus remove(std::string_view path) = 0;
  // Renames a file; an existing target is replaced atomically (host rename).
  virtual DosStatus rename(std::string_view from, std::string_view to) = 0;
  virtual DosStatus makeDirectory(std::string_view path) = 0;
  virtual DosStatus removeDirectory(std::string_view path) = 0;
  // Makes the directory's entries durable (after a rename into it).
  virtual DosStatus syncDirectory(std::string_view path) = 0;

  virtual DosStatus changeDirectory(std::string_view path) = 0;
  // The current directory as DOS names it: upper case, "C:\RA" (no trailing
  // backslash except for a root, "C:\").
  [[nodiscard]] virtual std::string currentDirectory() = 0;

  // Find-first/next: every entry matching the DOS pattern (wildcards in the
  // last component only) whose attributes fit the mask, in a deterministic
  // order.  No match is 18 (or 2/3 for a missing directory).  Below the
  // root of a drive, with kDirectory in the mask, "." and ".." come first,
  // as on DOS: code that walks directories skips them.
  virtual DosResult<std::vector<DirEntry>> find(std::string_view pattern, std::uint8_t attributeMask) = 0;
  virtual DosResult<DirEntry> stat(std::string_view path) = 0;
  // Every entry of a directory under its host name, long and odd names
  // included, without "." and "..", sizes or dates, in no particular order:
  // one read of the directory, for tasks that compare a whole directory
  // with a list.  A missing directory is 3; one that cannot be read is 5.
  // (The default goes through find, so it sees 8.3 names only.)
  virtual DosResult<std::vector<HostName>> listNames(std::string_view directory);
  [[nodiscard]] bool exists(std::string_view path) { return stat(path).ok(); }
  // Whether the name is a regular file itself: not a symbolic link (to
  // anything), a directory or a device.  False when nothing has the name.
  [[nodiscard]] virtual bool isRegularFile(std::string_view path) {
    auto entry = stat(path);
    return entry && (entry->attributes & attr::kDirectory) == 0;
  }

  virtual DosStatus setFileStamp(std::string_view path, std::uint32_t stamp) = 0;
  virtual DosResult<std::uint64_t> freeSpace(std::string_view path) = 0;

  // --- Untrusted contents (what an outside program unpacked) ---------------
  // The host file system does these on the host without ever following a
  // link (platform/untrusted_tree.h).  The defaults, for file systems that
  // keep their own tree (a dry run's overlay), go through the operations
  // above.

  // Creates a fresh directory that only this user can enter (mode 0700)
  // under `parent`, with a new name of the form "K" + 7 digits that no other
  // entry had (created exclusively, as mkdtemp(3) does; digits only, so that
  // no variant in another letter case can stand beside it).  Returns its DOS
  // path.
  virtual DosResult<std::string> makePrivateDirectory(std::string_view parent);
  // Removes from the directory every entry that is not a regular file:
  // symbolic links (never followed), subdirectories with all they hold,
  // devices, named pipes and sockets.  Returns the number of entries
  // removed from the directory itself.
  virtual DosResult<std::size_t> removeUnsafeEntries(std::string_view directory);
  // Removes the directory and everything in it, never following a link.
  // A missing directory is success.
  virtual DosStatus removeTree(std::string_view directory);
  // Removes the private directories under `parent` that a run which died
  // left behind: every one that no live process holds (a process holds
  // those it made until it removes them) and that has not changed in the
  // last minute.  Returns their DOS paths.  The default, for file systems
  // whose private directories go with them, removes nothing.
  virtual DosResult<std::vector<std::string>> removeAbandonedPrivateDirectories(std::string_view parent);
  // The bytes of the regular files in the directory and below it, links
  // neither followed nor counted.
  virtual DosResult<std::uint64_t> treeSize(std::string_view directory);
  // The host paths of the regular files that a DOS pattern names, in name
  // order: wildcards in the last component follow DOS's rules and apply to
  // every host name, long ones and dot names included ("*.*" is every
  // file).  A name without wildcards gives that one file when it exists.
  // Nothing found is 18 (2/3 for a missing directory).
  virtual DosResult<std::vector<std::string>> expandFiles(std::string_view pattern);

  // Forgets what it keeps of directories, as a process started anew would:
  // after a change it could not follow (a file an outside program made
  // beside the one it was asked for; a test's crash model, which changes the
  // disk behind it).
  virtual void forgetCachedNames() {}
  // Runs `program`, a program this process starts that makes or replaces
  // the file `path` (an archiver writing an archive), and counts what it
  // does to the file's directory as this process's own change there: the
  // host file system's name cache adds the file to its listing of the
  // directory instead of reading the directory again at the next look-up.
  // Left to a look-up of its own: any other file the program leaves there.
  // The default just runs it.
  virtual void runProgramWriting(std::string_view /*path*/, const std::function<void()>& program) {
    program();
  }

  // The host path for a DOS path (for command lines of outside programs).
  virtual DosResult<std::string> hostPath(std::string_view path) = 0;
  // The DOS name of a host path ("/srv/bbs/c/RA" -> "C:\RA").
  virtual DosResult<std::string> dosPathOf(std::string_view hostPath) = 0;
};

}  // namespace korva::platform
