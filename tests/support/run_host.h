// The host services of an in-process korva run for tests: the host file
// system with drive C: on a test directory, a RecordingConsole, and the
// platform's fixed substitutes - a clock at kRunClock, the random numbers
// 100, 101, 102, ... in turn, an environment with COMSPEC=/bin/sh on a
// "Linux 6.1.0-test" with 123456789 bytes free, a process runner that
// records commands, and a stop signal set by hand.
//
// The process's current directory is drive C:'s root while the host lives
// (startIn moves it), and is put back afterwards.
#pragma once

#include <filesystem>
#include <memory>

#include "encoding/stamp.h"
#include "platform/fixed_system.h"
#include "platform/host_file_system.h"
#include "platform/platform.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace korva::test {

// Sunday 5 January 1997, 14:03:09.
inline constexpr DateTime kRunClock{1997, 1, 5, 14, 3, 9, 0, 0};

class RunHost {
 public:
  explicit RunHost(const std::filesystem::path& root, DateTime now = kRunClock);
  RunHost(const RunHost&) = delete;
  RunHost& operator=(const RunHost&) = delete;

  [[nodiscard]] platform::Platform platform() { return platform(*files_); }
  // The same services over another file system (a wrapper of files()).
  [[nodiscard]] platform::Platform platform(platform::FileSystem& files) {
    return platform::Platform{files, console, clock, random, environment, processes, stop};
  }
  [[nodiscard]] platform::HostFileSystem& files() { return *files_; }
  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  // Makes `hostDirectory` (inside root) the current directory, with a fresh
  // file system that starts there (as a new process would).
  void startIn(const std::filesystem::path& hostDirectory);
  // Goes back to the start directory (a run may have changed directory).
  void returnToStart();

  RecordingConsole console;
  platform::FixedClock clock;
  platform::FixedRandom random;
  platform::FixedEnvironment environment;
  platform::RecordingProcessRunner processes;
  platform::ManualStopSignal stop;

 private:
  std::filesystem::path root_;
  CurrentDirectoryGuard restore_;
  std::unique_ptr<platform::HostFileSystem> files_;
  std::string startDos_;
};

}  // namespace korva::test
