// A file system that forces nothing to the host's disk: flushes and
// directory syncs succeed at once.  Under a FaultInjectingFileSystem with a
// crash model, which keeps what a disk would, a crash sweep then runs fast.
#pragma once

#include <memory>

#include "platform/file_system_wrapper.h"

namespace korva::test {

class FileWithoutSync : public platform::FileWrapper {
 public:
  using FileWrapper::FileWrapper;
  platform::DosStatus flush() override { return {}; }
};

class WithoutSync : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                            platform::OpenMode mode) override {
    return wrap(FileSystemWrapper::open(path, mode));
  }
  platform::DosResult<std::unique_ptr<platform::File>> create(std::string_view path,
                                                              platform::OpenMode mode) override {
    return wrap(FileSystemWrapper::create(path, mode));
  }
  platform::DosResult<std::unique_ptr<platform::File>> createNew(std::string_view path,
                                                                 platform::OpenMode mode) override {
    return wrap(FileSystemWrapper::createNew(path, mode));
  }
  platform::DosStatus syncDirectory(std::string_view /*path*/) override { return {}; }

 private:
  static platform::DosResult<std::unique_ptr<platform::File>> wrap(
      platform::DosResult<std::unique_ptr<platform::File>> file) {
    if (!file) return file;
    return std::unique_ptr<platform::File>(std::make_unique<FileWithoutSync>(std::move(*file)));
  }
};

}  // namespace korva::test
