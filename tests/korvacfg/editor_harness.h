// The editor on a generated board, without a terminal: the host file system
// under the board's drive C:, a memory console for the console phase, a
// scripted environment and process runner, and the headless back-end for the
// application phase.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "korvacfg/editor_app.h"
#include "korvacfg/start_up.h"
#include "platform/drive_map.h"
#include "platform/fixed_system.h"
#include "platform/host_file_system.h"
#include "platform/memory_console.h"
#include "platform/platform.h"
#include "support/board.h"
#include "support/file_bytes.h"
#include "tui/headless_backend.h"

namespace korva::test {

// The DOS path of the board's configuration and its working copy.
inline const std::string kConfig = "C:\\RA\\KORVA\\KORVA.CFG";
inline const std::string kWorkingCopy = "C:\\RA\\KORVA\\KORVA.$$$";

class EditorHarness {
 public:
  explicit EditorHarness(const fixture::BoardPlan& spec = Board::smallPlan())
      : board(spec), fs(driveMap()), host{fs, console, clock, random, environment, runner, stop} {
    environment.set("RA", "C:\\RA");
    (void)fs.changeDirectory("C:\\");
  }

  // The console phase; true when the application may start.
  bool start(const std::vector<std::string>& args = {kConfig}) {
    files = editor::startEditor(host, args);
    if (files) app = std::make_unique<editor::EditorApp>(backend, host, *files);
    return files.has_value();
  }
  // Runs the application phase until the script ends it.
  editor::EditorExit run() { return app->runEditor(); }

  [[nodiscard]] std::filesystem::path hostPath(const std::string& dosPath) {
    return fs.hostPath(dosPath).value();
  }
  [[nodiscard]] std::vector<std::uint8_t> bytes(const std::string& dosPath) {
    return readFileBytes(hostPath(dosPath));
  }
  [[nodiscard]] ConfigurationRecord savedRecord(const std::string& dosPath = kConfig) {
    auto loaded = loadConfiguration(fs, dosPath);
    EXPECT_TRUE(loaded.ok());
    return loaded->record;
  }
  [[nodiscard]] bool exists(const std::string& dosPath) { return fs.exists(dosPath); }

  Board board;
  platform::HostFileSystem fs;
  platform::MemoryConsole console;
  platform::FixedClock clock{DateTime{1996, 6, 15, 12, 0, 0, 0, 6}};
  platform::FixedRandom random{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  platform::FixedEnvironment environment;
  platform::RecordingProcessRunner runner;
  platform::ManualStopSignal stop;
  platform::Platform host;
  tui::HeadlessBackend backend;
  std::optional<editor::EditorFiles> files;
  std::unique_ptr<editor::EditorApp> app;

 private:
  platform::DriveMap driveMap() {
    platform::DriveMap map;
    map.map('C', board.hostRoot().string());
    return map;
  }
};

// Screen helpers: desktop coordinates are one line below screen lines.
inline std::string textAt(const tui::Screen& s, int column, int desktopLine, int length) {
  return s.text(column, desktopLine + 1, length);
}
inline std::uint8_t attrAt(const tui::Screen& s, int column, int desktopLine) {
  return s.at(column, desktopLine + 1).attr;
}
inline std::uint8_t charAt(const tui::Screen& s, int column, int desktopLine) {
  return s.at(column, desktopLine + 1).ch;
}

}  // namespace korva::test
