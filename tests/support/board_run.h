// BoardRun: korva run in-process on a generated board, with the host
// services of RunHost (drive C: on the board's root, the clock at kRunClock
// unless given, RA set to the board's system directory).  Runs start in the
// board's root (drive C:'s root directory) unless startIn says otherwise.
// The runs dispatch the tasks of boardRunTasks(), which each test program
// that runs boards defines once (tests/<folder>/board_tasks.cc): a
// subsystem's tests run its own rows, the program's tests the whole table.
//
//   BoardRun r;                                  // its own small board
//   ASSERT_EQ(r.run({"PACK"}), 0);
//   EXPECT_TRUE(anyLineHas(r.korvaLogLines(), "Packing"));
//
//   Board board(spec);                           // one board, several runs
//   BoardRun first(board, board.plan().today), second(board);
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/configuration.h"
#include "korva/program/dispatch.h"
#include "support/board.h"
#include "support/file_bytes.h"
#include "support/run_host.h"

namespace korva::test {

// The tasks the in-process runs of this test program dispatch.
[[nodiscard]] const program::TaskSet& boardRunTasks();

class BoardRun {
 public:
  explicit BoardRun(const fixture::BoardPlan& spec = Board::smallPlan(), DateTime now = kRunClock);
  // Runs on a board owned by the caller (several runs may share one).
  explicit BoardRun(const Board& shared, DateTime now = kRunClock);
  BoardRun(const BoardRun&) = delete;
  BoardRun& operator=(const BoardRun&) = delete;

  // Runs korva with the board's configuration and the keywords; returns the
  // exit code.  With `files`, the run goes through that file system (a
  // wrapper of files()) instead.
  int run(const std::vector<std::string>& keywords = {}, platform::FileSystem* files = nullptr);
  // Runs korva with exactly these command-line words.
  int runWords(std::vector<std::string> words);
  int runWords(std::vector<std::string> words, platform::FileSystem& files);
  // The same with another process runner (the real one, for runs that start
  // the archivers).
  int runWords(std::vector<std::string> words, platform::FileSystem& files,
               platform::ProcessRunner& processes);

  [[nodiscard]] platform::Platform platform() { return host_.platform(); }
  [[nodiscard]] platform::Platform platform(platform::FileSystem& files) { return host_.platform(files); }
  [[nodiscard]] platform::HostFileSystem& files() { return host_.files(); }
  [[nodiscard]] RecordingConsole& console() { return host_.console; }
  [[nodiscard]] platform::FixedClock& clock() { return host_.clock; }
  [[nodiscard]] platform::FixedRandom& random() { return host_.random; }
  [[nodiscard]] platform::FixedEnvironment& environment() { return host_.environment; }
  [[nodiscard]] platform::RecordingProcessRunner& processes() { return host_.processes; }
  [[nodiscard]] platform::ManualStopSignal& stop() { return host_.stop; }
  // Later runs start in `hostDirectory` (inside the board's root).
  void startIn(const std::filesystem::path& hostDirectory) { host_.startIn(hostDirectory); }

  // Changes the board's configuration record (and header) on disk.
  void editConfiguration(const std::function<void(ConfigurationHeader&, ConfigurationRecord&)>& edit);

  [[nodiscard]] std::string configPath() const { return board.generated().korvaConfig; }
  [[nodiscard]] std::filesystem::path hostPath(std::string_view dos) const { return board.host(dos); }
  [[nodiscard]] bool hostExists(std::string_view dos) const { return std::filesystem::exists(hostPath(dos)); }
  // The configured activity log, whole or as lines; empty when there is none.
  [[nodiscard]] std::string korvaLog() const;
  [[nodiscard]] std::vector<std::string> korvaLogLines() const;
  // The lines of the activity log that carry `tag`.
  [[nodiscard]] std::vector<std::string> logLinesWith(std::string_view tag) const;
  // Files in the board's root (the start directory C:\) whose name starts
  // with `prefix`.
  [[nodiscard]] std::vector<std::string> rootFiles(std::string_view prefix) const;

 private:
  std::unique_ptr<Board> owned_;

 public:
  const Board& board;

 private:
  RunHost host_;
};

// Lines of a CR LF text (a last line without one counts too).
[[nodiscard]] std::vector<std::string> textLines(const std::string& text);
// True when some line contains `text`.
[[nodiscard]] bool anyLineHas(const std::vector<std::string>& lines, std::string_view text);
[[nodiscard]] int countLinesWith(const std::vector<std::string>& lines, std::string_view text);

}  // namespace korva::test
