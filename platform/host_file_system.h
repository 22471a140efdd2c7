// The host file system under DOS names (docs/platform.md).
//
// Paths: "C:\RA\FILES.RA" is looked up on the directory that the drive map
// gives for C:; "\" and "/" both separate components; a path that begins with
// "/" is a host path; one that begins with "\" starts at the root of the
// current drive; others start at the current directory of their drive.
// Components are matched exactly first, then without regard to letter case
// (the smallest name in byte order when several match); new files get the
// name as given.  A wildcard search reports only names that fit the 8.3
// form; a search for one exact name reports it whatever its form.
//
// The current directory is kept per drive, as DOS keeps it, and the
// process's own current directory follows the current drive's, so that
// outside programs start where the system stands.
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/drive_map.h"
#include "platform/file_system.h"
#include "platform/name_cache.h"

struct stat;

namespace korva::platform {

class HostFileSystem final : public FileSystem {
 public:
  // The current drive and directory are taken from the process's current
  // directory (through the reverse drive map).
  explicit HostFileSystem(DriveMap drives);

  DosResult<std::unique_ptr<File>> open(std::string_view path, OpenMode mode = {}) override;
  DosResult<std::unique_ptr<File>> create(std::string_view path, OpenMode mode = {}) override;
  DosResult<std::unique_ptr<File>> createNew(std::string_view path, OpenMode mode = {}) override;
  DosStatus remove(std::string_view path) override;
  DosStatus rename(std::string_view from, std::string_view to) override;
  DosStatus makeDirectory(std::string_view path) override;
  DosStatus removeDirectory(std::string_view path) override;
  DosStatus syncDirectory(std::string_view path) override;
  DosStatus changeDirectory(std::string_view path) override;
  [[nodiscard]] std::string currentDirectory() override;
  DosResult<std::vector<DirEntry>> find(std::string_view pattern, std::uint8_t attributeMask) override;
  DosResult<DirEntry> stat(std::string_view path) override;
  bool isRegularFile(std::string_view path) override;
  DosResult<std::vector<HostName>> listNames(std::string_view directory) override;
  DosStatus setFileStamp(std::string_view path, std::uint32_t stamp) override;
  DosResult<std::uint64_t> freeSpace(std::string_view path) override;
  DosResult<std::string> makePrivateDirectory(std::string_view parent) override;
  DosResult<std::size_t> removeUnsafeEntries(std::string_view directory) override;
  DosStatus removeTree(std::string_view directory) override;
  DosResult<std::vector<std::string>> expandFiles(std::string_view pattern) override;
  DosResult<std::string> hostPath(std::string_view path) override;
  void forgetCachedNames() override;
  DosResult<std::string> dosPathOf(std::string_view hostPath) override;

  [[nodiscard]] const DriveMap& drives() const { return drives_; }

 private:
  struct Target {
    char drive = 'Z';
    std::string root;                     // host directory of the drive
    std::vector<std::string> components;  // below the root, ".." applied
  };
  // Where a DOS path points, before any lookup on disk.
  [[nodiscard]] DosResult<Target> locate(std::string_view path) const;
  // The host path of a target: components matched exactly, then without
  // regard to case.  With lastMayBeMissing, a missing last component is kept
  // as given (for creating it); otherwise it is 2.  A missing directory on
  // the way is 3.
  // `found`, when given, receives the stat(2) of the path found (so that a
  // caller that wants it makes no second look-up).
  [[nodiscard]] DosResult<std::string> resolve(const Target& target, bool lastMayBeMissing,
                                               struct ::stat* found = nullptr);
  [[nodiscard]] DosResult<std::string> resolve(std::string_view path, bool lastMayBeMissing,
                                               struct ::stat* found = nullptr);
  // createNew through an unnamed file that is linked once it is held;
  // kNoUnnamedFiles when the host cannot do that.
  static constexpr std::uint16_t kNoUnnamedFiles = 0xFFFF;
  [[nodiscard]] DosResult<std::unique_ptr<File>> createHeld(const std::string& host, std::string_view dosPath,
                                                            OpenMode mode);
  // The host path of a target as its components are given, before any
  // lookup.
  [[nodiscard]] static std::string givenPath(const Target& target);
  // open(2) of host for mode: the descriptor and its access mode, or -1
  // with errno set.
  [[nodiscard]] static int openDescriptor(const std::string& host, OpenMode mode, int createFlags,
                                          int& access);
  // The File over an open descriptor, after the sharing lock and the checks
  // of what was opened (the descriptor is closed on a refusal).  `length`,
  // when given, receives the file's size.
  [[nodiscard]] static DosResult<std::unique_ptr<File>> adopt(int fd, int access, std::string_view dosPath,
                                                              OpenMode mode, std::uint64_t* length);
  [[nodiscard]] DosResult<std::unique_ptr<File>> openHost(const std::string& host, std::string_view dosPath,
                                                          OpenMode mode, int createFlags,
                                                          std::uint64_t* length);
  // Keep the name cache in step with a change this process makes.
  void beforeChange(const std::string& host);
  void noteAdded(const std::string& host);
  void noteRemoved(const std::string& host);
  void forgetDirectories();

  DriveMap drives_;
  char currentDrive_ = 'Z';
  std::array<std::vector<std::string>, 26> currentDirs_;  // per drive, below its root
  NameCache names_;
  // Host directories found by a case-insensitive walk, by drive letter and
  // upper-case DOS components ("C\RA\FILES"); checked to exist before use.
  static constexpr std::size_t kMaxDirectories = 4096;
  std::unordered_map<std::string, std::string> directories_;
};

}  // namespace korva::platform
