// A file system wrapper for the benchmarks that counts the bytes read from
// header files (HDR\FDB<n>.HDR), to show how many passes a task makes over
// them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/file_system_wrapper.h"

namespace korva::bench {

class HeaderReadCounter final : public korva::platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  korva::platform::DosResult<std::unique_ptr<korva::platform::File>> open(
      std::string_view path, korva::platform::OpenMode mode) override {
    auto opened = inner().open(path, mode);
    if (!opened || path.find("\\HDR\\") == std::string_view::npos) return opened;
    return std::unique_ptr<korva::platform::File>(
        std::make_unique<Counted>(std::move(opened.value()), bytes));
  }
  std::uint64_t bytes = 0;

 private:
  class Counted final : public korva::platform::FileWrapper {
   public:
    Counted(std::unique_ptr<korva::platform::File> inner, std::uint64_t& bytes)
        : FileWrapper(std::move(inner)), bytes_(bytes) {}
    korva::platform::DosResult<std::size_t> read(std::span<std::uint8_t> buf) override {
      auto n = FileWrapper::read(buf);
      if (n) bytes_ += *n;
      return n;
    }

   private:
    std::uint64_t& bytes_;
  };
};

}  // namespace korva::bench
