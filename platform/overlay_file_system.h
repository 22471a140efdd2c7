// A FileSystem that leaves the disk alone: reads see the files below as this
// file system has changed them so far, while every create, write, truncate,
// rename, remove, stamp and directory change is kept in memory.  A dry run
// of korva runs its tasks over one, then reports what the run would have
// changed.
//
// A file below is read in place; from the first change to it on, the
// blocks the run wrote are kept in memory over it, never a copy of the
// whole file.  Opens keep their sharing mode against the
// files below, so another program's hold on a file (a node's deny-none open,
// a region lock) is seen as in a real run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace korva::platform {

// One change of the disk as the run left it, compared with the files below.
struct OverlayChange {
  enum class Kind { kCreated, kChanged, kRenamed, kDeleted, kDirectoryCreated, kDirectoryRemoved };
  Kind kind = Kind::kCreated;
  std::string path;      // DOS name as the run wrote it
  std::string fromPath;  // kRenamed: the name the file had below
  std::uint64_t oldSize = 0;
  std::uint64_t newSize = 0;
};

class OverlayFileSystem : public FileSystem {
 public:
  explicit OverlayFileSystem(FileSystem& below);
  ~OverlayFileSystem() override;
  OverlayFileSystem(const OverlayFileSystem&) = delete;
  OverlayFileSystem& operator=(const OverlayFileSystem&) = delete;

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
  DosStatus setFileStamp(std::string_view path, std::uint32_t stamp) override;
  DosResult<std::uint64_t> freeSpace(std::string_view path) override;
  DosResult<std::string> hostPath(std::string_view path) override;
  DosResult<std::string> dosPathOf(std::string_view hostPath) override;

  // What the run changed, against the files below, in the order of the
  // names: a file written back with the bytes it had is no change.
  [[nodiscard]] std::vector<OverlayChange> changes();

  // The content of a file as the run left it (nothing when it is missing).
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> contentOf(std::string_view path);
  // The content of a file below, as it was before the run.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> originalContentOf(std::string_view path);
  // The file below, as it was before the run, open for reading (deny none).
  [[nodiscard]] DosResult<std::unique_ptr<File>> openOriginal(std::string_view path);

  struct Node;

 private:
  struct Location {
    std::string key;        // host path of the directory + "/" + name in capitals
    std::string directory;  // key of the directory
    std::string name;       // the last component as written
  };
  [[nodiscard]] DosResult<Location> locate(std::string_view path);
  [[nodiscard]] Node* nodeAt(const std::string& key);
  // The node of a path, made from the file below when there is none yet:
  // null when neither has the file.
  [[nodiscard]] Node* fileNode(const Location& where, std::string_view path);
  DosResult<std::unique_ptr<File>> openNode(Node& node, OpenMode mode);
  [[nodiscard]] bool directoryExists(const std::string& dosDirectory);
  // Whether a changed file holds again the bytes the file below of its name has.
  [[nodiscard]] bool sameAsBelow(Node& node);

  FileSystem& below_;
  std::map<std::string, std::shared_ptr<Node>> nodes_;
};

}  // namespace korva::platform
