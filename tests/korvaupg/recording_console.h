// A console that keeps what was written as lines of (colour, text) pieces.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace korva::upgrade::testing {

// Two pieces are equal when colour and text both match, so a test can compare whole lines with a
// list of expected pieces.
struct Piece {
  std::uint8_t colour;
  std::string text;
  friend bool operator==(const Piece&, const Piece&) = default;
};

class RecordingConsole final : public platform::Console {
 public:
  // One empty line is there from the start, because write() appends to lines_.back(), which must
  // exist before the first newLine().
  RecordingConsole() : cells_(kColumns * kRows) { lines_.emplace_back(); }

  void write(std::string_view cp437) override {
    // The piece keeps the colour in force at this moment. Two writes in one colour stay two
    // pieces, and an empty write leaves none.
    if (!cp437.empty()) lines_.back().push_back(Piece{colour_, std::string(cp437)});
  }
  void newLine() override { lines_.emplace_back(); }
  void setColour(std::uint8_t attribute) override { colour_ = attribute; }
  [[nodiscard]] std::uint8_t colour() const override { return colour_; }
  // Clearing is only counted; the recorded lines stay, so a test still sees what was written
  // before it.
  void clear() override { ++clears_; }
  void moveCursor(int, int) override {}
  [[nodiscard]] int cursorColumn() const override { return 1; }
  [[nodiscard]] int cursorRow() const override { return 1; }
  void showCursor(bool) override {}
  std::optional<int> readKey() override { return std::nullopt; }
  [[nodiscard]] bool isTerminal() const override { return false; }
  [[nodiscard]] std::span<const platform::Cell> cells() const override { return cells_; }
  void restoreCells(std::span<const platform::Cell>) override {}

  // The text of every line, colours dropped.
  [[nodiscard]] std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& line : lines_) {
      std::string text;
      // Pieces are joined without a separator, and a line with no pieces gives an empty string, so
      // indexes match those of lines().
      for (const auto& piece : line) text += piece.text;
      out.push_back(text);
    }
    return out;
  }
  [[nodiscard]] const std::vector<std::vector<Piece>>& lines() const { return lines_; }
  [[nodiscard]] int clears() const { return clears_; }

 private:
  std::uint8_t colour_ = 0x07;
  int clears_ = 0;
  std::vector<std::vector<Piece>> lines_;
  std::vector<platform::Cell> cells_;
};

}  // namespace korva::upgrade::testing
