// The screen logic that every console shares: the 80x25 shadow screen of
// CP437 cells, the cursor and the colour, with DOS teletype behaviour (a
// character in column 80 moves the cursor to the next line; a line end on
// the last row scrolls the screen up).  Back-ends derive from it and show
// the changes through the hooks.
#pragma once

#include <array>
#include <string>

#include "platform/console.h"

namespace korva::platform {

class ShadowConsole : public Console {
 public:
  void write(std::string_view cp437) final;
  void newLine() final;
  void setColour(std::uint8_t attribute) final;
  [[nodiscard]] std::uint8_t colour() const final { return attr_; }
  void clear() final;
  void moveCursor(int column, int row) final;
  [[nodiscard]] int cursorColumn() const final { return col_ + 1; }
  [[nodiscard]] int cursorRow() const final { return row_ + 1; }
  void showCursor(bool visible) final;
  [[nodiscard]] std::span<const Cell> cells() const final { return cells_; }
  void restoreCells(std::span<const Cell> cells) final;
  void setErrorOutput(bool on) final { errorOutput_ = on; }
  [[nodiscard]] bool errorOutput() const final { return errorOutput_; }

  // The characters of one row (1-based), trailing blanks removed.
  [[nodiscard]] std::string rowText(int row) const;
  // All 80 characters of one row (1-based), blanks included.
  [[nodiscard]] std::string wholeRowText(int row) const;
  [[nodiscard]] bool cursorVisible() const { return cursorVisible_; }

 protected:
  ShadowConsole();

  // A character was stored at the cursor (before the cursor moves on).
  virtual void onPut(std::uint8_t ch, std::uint8_t attribute) {}
  // The line `row` (0-based) is ended, by a line end or by a wrap after
  // column 80, before the cursor moves down or the screen scrolls.
  virtual void onLineEnd(int row, bool wrapped) {}
  virtual void onCarriageReturn() {}
  virtual void onBackspace() {}
  virtual void onClear() {}
  // 0-based positions.
  virtual void onMove(int fromColumn, int fromRow, int toColumn, int toRow) {}
  virtual void onShowCursor(bool visible) {}
  virtual void onRestore() {}
  // The end of every public operation: output may be sent now.
  virtual void onFlush() {}

  // True when something was written on the current row since it was last
  // ended.
  [[nodiscard]] bool rowPending() const { return rowPending_; }

 private:
  void put(std::uint8_t ch);
  void endLine(bool wrapped);

  std::array<Cell, kColumns * kRows> cells_{};
  int col_ = 0;
  int row_ = 0;
  std::uint8_t attr_ = 0x07;
  bool cursorVisible_ = true;
  bool rowPending_ = false;
  bool errorOutput_ = false;
};

}  // namespace korva::platform
