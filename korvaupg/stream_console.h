// A console for a program that only writes lines: text goes to standard
// output as UTF-8, with ANSI colours when it is a terminal and as plain
// lines otherwise.  The shadow screen is kept so that the Console contract
// holds, though nothing here reads it back.
#pragma once

#include <cstdio>
#include <vector>

#include "platform/console.h"

namespace korva::upgrade {

class StreamConsole final : public platform::Console {
 public:
  // `out` stays owned by the caller; `terminal` says whether to colour.
  StreamConsole(std::FILE* out, bool terminal);
  ~StreamConsole() override;

  void write(std::string_view cp437) override;
  void newLine() override;
  void setColour(std::uint8_t attribute) override;
  [[nodiscard]] std::uint8_t colour() const override { return attribute_; }
  void clear() override;
  void moveCursor(int column, int row) override;
  [[nodiscard]] int cursorColumn() const override { return column_; }
  [[nodiscard]] int cursorRow() const override { return row_; }
  void showCursor(bool visible) override {}
  std::optional<int> readKey() override { return std::nullopt; }
  [[nodiscard]] bool isTerminal() const override { return terminal_; }
  [[nodiscard]] std::span<const platform::Cell> cells() const override { return cells_; }
  void restoreCells(std::span<const platform::Cell> cells) override;

 private:
  void newLineInShadow();

  std::FILE* out_;
  bool terminal_;
  std::uint8_t attribute_ = 0x07;
  int column_ = 1;
  int row_ = 1;
  std::vector<platform::Cell> cells_;
};

}  // namespace korva::upgrade
