// A FileSystem that forwards every call to another one.  Tests derive from
// it and override the one call they want to change (a vanished file, a
// refused rename), leaving the rest to the real file system.
#pragma once

#include "platform/file_system.h"

namespace korva::platform {

// Two pass-through layers that change nothing by themselves: a derived class overrides one call
// and the others go straight to the wrapped object. The file system wrapper only borrows its
// target, while the file wrapper owns the file it holds. The two are not joined: files opened
// through the first come back just as the inner system made them. To change what happens on reads
// or writes, override the opening calls and put their result into a FileWrapper.
class FileSystemWrapper : public FileSystem {
 public:
  // The inner system is not owned and must outlive this wrapper.
  explicit FileSystemWrapper(FileSystem& inner) : inner_(inner) {}

  // A default argument is taken from the static type of the call, not from the override that runs,
  // so it is repeated here for callers that hold the wrapper type.
  DosResult<std::unique_ptr<File>> open(std::string_view path, OpenMode mode = {}) override {
    return inner_.open(path, mode);
  }
  DosResult<std::unique_ptr<File>> create(std::string_view path, OpenMode mode = {}) override {
    return inner_.create(path, mode);
  }
  DosResult<std::unique_ptr<File>> createNew(std::string_view path, OpenMode mode = {}) override {
    return inner_.createNew(path, mode);
  }
  DosStatus remove(std::string_view path) override { return inner_.remove(path); }
  DosStatus rename(std::string_view from, std::string_view to) override { return inner_.rename(from, to); }
  DosStatus makeDirectory(std::string_view path) override { return inner_.makeDirectory(path); }
  DosStatus removeDirectory(std::string_view path) override { return inner_.removeDirectory(path); }
  DosStatus syncDirectory(std::string_view path) override { return inner_.syncDirectory(path); }
  DosStatus changeDirectory(std::string_view path) override { return inner_.changeDirectory(path); }
  [[nodiscard]] std::string currentDirectory() override { return inner_.currentDirectory(); }
  DosResult<std::vector<DirEntry>> find(std::string_view pattern, std::uint8_t attributeMask) override {
    return inner_.find(pattern, attributeMask);
  }
  DosResult<DirEntry> stat(std::string_view path) override { return inner_.stat(path); }
  bool isRegularFile(std::string_view path) override { return inner_.isRegularFile(path); }
  DosResult<std::vector<HostName>> listNames(std::string_view directory) override {
    return inner_.listNames(directory);
  }
  DosStatus setFileStamp(std::string_view path, std::uint32_t stamp) override {
    return inner_.setFileStamp(path, stamp);
  }
  DosResult<std::uint64_t> freeSpace(std::string_view path) override { return inner_.freeSpace(path); }
  DosResult<std::string> makePrivateDirectory(std::string_view parent) override {
    return inner_.makePrivateDirectory(parent);
  }
  DosResult<std::size_t> removeUnsafeEntries(std::string_view directory) override {
    return inner_.removeUnsafeEntries(directory);
  }
  // The whole walk runs inside the inner system, which knows nothing of this wrapper: an override
  // of remove or removeDirectory does not see the deletions made here.
  DosStatus removeTree(std::string_view directory) override { return inner_.removeTree(directory); }
  DosResult<std::vector<std::string>> expandFiles(std::string_view pattern) override {
    return inner_.expandFiles(pattern);
  }
  DosResult<std::string> hostPath(std::string_view path) override { return inner_.hostPath(path); }
  void forgetCachedNames() override { inner_.forgetCachedNames(); }
  DosResult<std::string> dosPathOf(std::string_view hostPath) override { return inner_.dosPathOf(hostPath); }

 protected:
  // Lets an override reach the unchanged behaviour, for example to refuse the first rename and
  // pass on the second.
  [[nodiscard]] FileSystem& inner() { return inner_; }

 private:
  FileSystem& inner_;
};

// A File that forwards every call to another one, for the same purpose.
class FileWrapper : public File {
 public:
  // Takes ownership. The pointer must not be null, since the calls below use it unchecked; test
  // the result of an open before wrapping its file.
  explicit FileWrapper(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}

  DosResult<std::size_t> read(std::span<std::uint8_t> buf) override { return inner_->read(buf); }
  DosStatus write(std::span<const std::uint8_t> buf) override { return inner_->write(buf); }
  DosStatus seek(std::uint64_t offset) override { return inner_->seek(offset); }
  DosResult<std::uint64_t> position() override { return inner_->position(); }
  DosResult<std::uint64_t> size() override { return inner_->size(); }
  DosStatus truncate(std::uint64_t size) override { return inner_->truncate(size); }
  DosStatus flush() override { return inner_->flush(); }
  // Has no result to carry a failure, so a test that simulates a failing disk has to report it
  // from flush or close.
  void startWriteBack(std::uint64_t offset, std::uint64_t length) override {
    inner_->startWriteBack(offset, length);
  }
  // Closes the inner file but keeps the object, so later calls still reach it; a HostFile then
  // answers them with kInvalidHandle.
  DosStatus close() override { return inner_->close(); }
  DosStatus lockRegion(std::uint64_t offset, std::uint64_t length) override {
    return inner_->lockRegion(offset, length);
  }
  DosStatus unlockRegion(std::uint64_t offset, std::uint64_t length) override {
    return inner_->unlockRegion(offset, length);
  }
  [[nodiscard]] const std::string& dosPath() const override { return inner_->dosPath(); }
  // copyFrom and copySource are not forwarded: a copy into or out of a
  // wrapped file goes through the wrapper's own read and write, unless the
  // wrapper lets it through on purpose.
  DosResult<bool> isUnlinked() override { return inner_->isUnlinked(); }

 protected:
  [[nodiscard]] File& inner() { return *inner_; }

 private:
  // Destroying the wrapper destroys the inner file too, which for a HostFile still open closes its
  // descriptor.
  std::unique_ptr<File> inner_;
};

}  // namespace korva::platform
