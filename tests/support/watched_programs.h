// The real process runner for runs that go through a fault-injecting file
// system: what the programs write in the given directories is shown to the
// file system's crash model as unflushed and unsynced, as a kernel would
// hold it after the program ended, so a power loss can take it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/fault_injecting_file_system.h"
#include "platform/host_system.h"

namespace korva::test {

class WatchedPrograms final : public platform::ProcessRunner {
 public:
  explicit WatchedPrograms(std::vector<std::string> directories) : directories_(std::move(directories)) {}
  // The file system to tell (nothing: the programs just run).
  void watchFor(platform::FaultInjectingFileSystem* files) { files_ = files; }
  platform::ProcessResult run(const std::string& program, const std::vector<std::string>& args) override {
    return around([&] { return host_.run(program, args); });
  }
  platform::ProcessResult execute(const platform::ProcessRequest& request) override {
    return around([&] { return host_.execute(request); });
  }

 private:
  template <typename F>
  platform::ProcessResult around(const F& start) {
    if (files_ == nullptr) return start();
    files_->watchOutsideProgram(directories_);
    auto result = start();
    files_->noteOutsideProgram();
    return result;
  }

  std::vector<std::string> directories_;
  platform::FaultInjectingFileSystem* files_ = nullptr;
  platform::HostProcessRunner host_;
};

}  // namespace korva::test
