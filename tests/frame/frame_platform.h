// Substitute host services for in-process runs of korva: a console that
// keeps every line with its colours, a fixed clock, a scripted random
// generator, an environment from a map, and the host file system rooted at a
// test directory mapped as drive C:.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/drive_map.h"
#include "platform/host_file_system.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace korva::test {

// Keeps the text of every line written, and each write with its colour.
class RecordingConsole final : public platform::Console {
 public:
  struct Write {
    std::uint8_t colour;
    std::string text;
  };

  void write(std::string_view cp437) override {
    writes_.push_back({colour_, std::string(cp437)});
    current_ += cp437;
    for (char c : cp437) putCell(static_cast<std::uint8_t>(c));
  }
  void newLine() override {
    lines_.push_back(current_);
    current_.clear();
    column_ = 1;
    if (++row_ > kRows) {
      scroll();
      row_ = kRows;
    }
  }
  void setColour(std::uint8_t attribute) override { colour_ = attribute; }
  [[nodiscard]] std::uint8_t colour() const override { return colour_; }
  void clear() override {
    if (!current_.empty()) newLine();
    ++clears_;
    cells_.assign(kColumns * kRows, platform::Cell{' ', colour_});
    column_ = row_ = 1;
  }
  void moveCursor(int column, int row) override {
    column_ = column;
    row_ = row;
  }
  [[nodiscard]] int cursorColumn() const override { return column_; }
  [[nodiscard]] int cursorRow() const override { return row_; }
  void showCursor(bool visible) override { cursorVisible_ = visible; }
  std::optional<int> readKey() override {
    ++keyReads_;
    return std::nullopt;
  }
  [[nodiscard]] bool isTerminal() const override { return false; }
  [[nodiscard]] std::span<const platform::Cell> cells() const override { return cells_; }
  void restoreCells(std::span<const platform::Cell> cells) override {
    cells_.assign(cells.begin(), cells.end());
  }

  // Finished lines, then the open one when it holds text.
  [[nodiscard]] std::vector<std::string> lines() const {
    auto all = lines_;
    if (!current_.empty()) all.push_back(current_);
    return all;
  }
  [[nodiscard]] const std::vector<Write>& writes() const { return writes_; }
  // The colour of the first write that contains `text`, or nothing.
  [[nodiscard]] std::optional<std::uint8_t> colourOf(std::string_view text) const {
    for (const auto& w : writes_)
      if (w.text.find(text) != std::string::npos) return w.colour;
    return std::nullopt;
  }
  [[nodiscard]] bool cursorVisible() const { return cursorVisible_; }
  [[nodiscard]] int clears() const { return clears_; }
  [[nodiscard]] int keyReads() const { return keyReads_; }

 private:
  void putCell(std::uint8_t c) {
    if (row_ >= 1 && row_ <= kRows && column_ >= 1 && column_ <= kColumns)
      cells_[(row_ - 1) * kColumns + (column_ - 1)] = {c, colour_};
    if (++column_ > kColumns) {
      column_ = 1;
      if (++row_ > kRows) {
        scroll();
        row_ = kRows;
      }
    }
  }
  void scroll() {
    cells_.erase(cells_.begin(), cells_.begin() + kColumns);
    cells_.resize(kColumns * kRows, platform::Cell{' ', colour_});
  }

  std::vector<platform::Cell> cells_ = std::vector<platform::Cell>(kColumns * kRows);
  std::vector<std::string> lines_;
  std::string current_;
  std::vector<Write> writes_;
  std::uint8_t colour_ = 7;
  int column_ = 1;
  int row_ = 1;
  bool cursorVisible_ = true;
  int clears_ = 0;
  int keyReads_ = 0;
};

class FixedClock final : public platform::Clock {
 public:
  explicit FixedClock(DateTime t) : now_(t) {}
  DateTime now() override { return now_; }
  void set(DateTime t) { now_ = t; }

 private:
  DateTime now_;
};

// Returns the scripted numbers in turn (modulo the range), then counts up.
class ScriptedRandom final : public platform::Random {
 public:
  explicit ScriptedRandom(std::vector<std::uint32_t> script = {}) : script_(std::move(script)) {}
  void seed(std::uint32_t) override { ++seeds_; }
  std::uint32_t next(std::uint32_t range) override {
    const std::uint32_t v = at_ < script_.size() ? script_[at_] : static_cast<std::uint32_t>(100 + at_);
    ++at_;
    return range ? v % range : 0;
  }
  [[nodiscard]] int seeds() const { return seeds_; }

 private:
  std::vector<std::uint32_t> script_;
  std::size_t at_ = 0;
  int seeds_ = 0;
};

class MapEnvironment final : public platform::Environment {
 public:
  std::map<std::string, std::string> values;
  std::optional<std::string> get(std::string_view name) override {
    auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  std::uint64_t freeMemory() override { return 123456789; }
  std::string operatingSystem() override { return "Linux 6.1.0-test"; }
};

class NoProcesses final : public platform::ProcessRunner {
 public:
  platform::ProcessResult run(const std::string&, const std::vector<std::string>&) override { return {}; }
};

class StopFlag final : public platform::StopSignal {
 public:
  bool requested = false;
  [[nodiscard]] bool stopRequested() const override { return requested; }
};

// Changes the process's current directory for the life of the object.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCurrentDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// A platform whose drive C: is `root`, started in `startDir` (a host path
// inside root; root itself by default).  `files()` may be wrapped by passing
// another file system to platform().
class FramePlatform {
 public:
  explicit FramePlatform(const std::filesystem::path& root, std::filesystem::path startDir = {})
      : cwd_(startDir.empty() ? root : startDir), clock_(DateTime{1997, 1, 5, 14, 3, 9, 0, 0}) {
    platform::DriveMap drives;
    drives.map('C', root.string());
    host_ = std::make_unique<platform::HostFileSystem>(drives);
    env.values["COMSPEC"] = "/bin/sh";
  }

  [[nodiscard]] platform::Platform platform() { return platform(*host_); }
  [[nodiscard]] platform::Platform platform(platform::FileSystem& files) {
    return platform::Platform{files, console, clock_, random, env, processes, stop};
  }
  [[nodiscard]] platform::HostFileSystem& hostFiles() { return *host_; }
  FixedClock& clock() { return clock_; }

  RecordingConsole console;
  ScriptedRandom random;
  MapEnvironment env;
  NoProcesses processes;
  StopFlag stop;

 private:
  ScopedCurrentDirectory cwd_;
  FixedClock clock_;
  std::unique_ptr<platform::HostFileSystem> host_;
};

}  // namespace korva::test
