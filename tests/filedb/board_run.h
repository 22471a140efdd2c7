// korva run in-process on a generated board: the host file system with drive
// C: on the board, a memory console, the board's "today" on a fixed clock,
// and an environment with RA.  The run starts in C:\ (the process's current
// directory is put back afterwards).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "korva/program/run.h"
#include "platform/fixed_system.h"
#include "platform/host_file_system.h"
#include "platform/memory_console.h"
#include "platform/platform.h"
#include "support/board.h"
#include "support/file_bytes.h"

namespace korva::filedb::testing {

class BoardRun {
 public:
  explicit BoardRun(const test::Board& board)
      : board_(board), fs_(drivesOf(board)), clock_(board.spec().today) {
    env_.set("RA", "C:\\RA");
  }

  platform::HostFileSystem& files() { return fs_; }
  platform::FixedEnvironment& environment() { return env_; }
  platform::FixedClock& clock() { return clock_; }
  platform::MemoryConsole& console() { return console_; }

  // Runs korva with the board's configuration and the keywords; returns the
  // exit code.
  // With `files`, the run goes through that file system (a wrapper of
  // files()) instead.
  int run(const std::vector<std::string>& keywords = {}, platform::FileSystem* files = nullptr) {
    const auto before = std::filesystem::current_path();
    (void)fs_.changeDirectory("C:\\");
    std::vector<std::string> words{board_.generated().korvaConfig};
    words.insert(words.end(), keywords.begin(), keywords.end());
    platform::Platform platform{files ? *files : fs_, console_, clock_, random_, env_, processes_, stop_};
    const int code = program::runKorva(platform, words);
    std::filesystem::current_path(before);
    return code;
  }

  // The lines of the configured activity log that carry `tag`.
  [[nodiscard]] std::vector<std::string> logLinesWith(const std::string& tag) const {
    std::vector<std::string> out;
    const auto path = board_.host(board_.generated().korvaLog);
    if (!std::filesystem::exists(path)) return out;
    for (const auto& line : test::readLines(path))
      if (line.find(tag) != std::string::npos) out.push_back(line);
    return out;
  }

  // Changes the board's configuration record.
  template <class Change>
  void configure(Change&& change) {
    auto loaded = loadConfiguration(fs_, board_.generated().korvaConfig).orThrow("test:config");
    change(loaded.record);
    saveConfiguration(fs_, board_.generated().korvaConfig, loaded.header, loaded.record);
  }

 private:
  static platform::DriveMap drivesOf(const test::Board& board) {
    platform::DriveMap drives;
    drives.map('C', board.hostRoot().string());
    return drives;
  }

  const test::Board& board_;
  platform::HostFileSystem fs_;
  platform::MemoryConsole console_;
  platform::FixedClock clock_;
  platform::FixedRandom random_;
  platform::FixedEnvironment env_;
  platform::RecordingProcessRunner processes_;
  platform::ManualStopSignal stop_;
};

}  // namespace korva::filedb::testing
