// A console that records what was written: every write with its colour, the
// lines as a plain-output console would print them, the same lines as
// (colour, text) pieces, and the screen cells (80x25, scrolling).  It has no
// keys: readKey counts the call and returns nothing at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace korva::test {

class RecordingConsole final : public platform::Console {
 public:
  struct Write {
    std::uint8_t colour;
    std::string text;
    friend bool operator==(const Write&, const Write&) = default;
  };

  RecordingConsole() { pieces_.emplace_back(); }

  void write(std::string_view cp437) override;
  void newLine() override;
  void setColour(std::uint8_t attribute) override { colour_ = attribute; }
  [[nodiscard]] std::uint8_t colour() const override { return colour_; }
  void clear() override;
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
  void setErrorOutput(bool on) override { errorOutput_ = on; }
  [[nodiscard]] bool errorOutput() const override { return errorOutput_; }

  // Finished lines, then the open one when it holds text.
  [[nodiscard]] std::vector<std::string> lines() const;
  // The finished lines that were ended while marked as error lines (the
  // host sends them to standard error).
  [[nodiscard]] const std::vector<std::string>& errorLines() const { return errorLines_; }
  // Every line as the writes it was made of, the open one included (empty
  // lines are empty).
  [[nodiscard]] const std::vector<std::vector<Write>>& pieces() const { return pieces_; }
  [[nodiscard]] const std::vector<Write>& writes() const { return writes_; }
  // The colour of the first write that contains `text`, or nothing.
  [[nodiscard]] std::optional<std::uint8_t> colourOf(std::string_view text) const;
  [[nodiscard]] bool cursorVisible() const { return cursorVisible_; }
  [[nodiscard]] int clears() const { return clears_; }
  [[nodiscard]] int keyReads() const { return keyReads_; }

 private:
  void putCell(std::uint8_t c);
  void scroll();

  std::vector<platform::Cell> cells_ = std::vector<platform::Cell>(kColumns * kRows);
  std::vector<std::string> lines_;
  std::vector<std::string> errorLines_;
  std::string current_;
  std::vector<Write> writes_;
  std::vector<std::vector<Write>> pieces_;
  std::uint8_t colour_ = 7;
  int column_ = 1;
  int row_ = 1;
  bool cursorVisible_ = true;
  int clears_ = 0;
  int keyReads_ = 0;
  bool errorOutput_ = false;
};

}  // namespace korva::test
