/*
 * Holds the screen as one array of cells with a 0-based cursor and reports changes to derived
 * classes through hooks. write takes text byte by byte: control bytes steer the cursor, other
 * bytes go through put, and both a line feed and a full row end in endLine. onFlush comes once
 * after the whole text, not per character.
 */
#include "platform/shadow_console.h"

#include <algorithm>

namespace korva::platform {

ShadowConsole::ShadowConsole() { cells_.fill(Cell{}); }

void ShadowConsole::write(std::string_view cp437) {
  for (char c : cp437) {
    auto ch = static_cast<std::uint8_t>(c);
    switch (ch) {
      case '\r':
        col_ = 0;
        onCarriageReturn();
        break;
      case '\n':
        endLine(false);
        break;
      case '\a':  // no bell on a maintenance run
        break;
      case '\b':
        // Backspace moves without erasing the cell, and stops at the first column instead of going
        // up a row.
        if (col_ > 0) {
          --col_;
          onBackspace();
        }
        break;
      default:
        put(ch);
    }
  }
  onFlush();
}

void ShadowConsole::put(std::uint8_t ch) {
  cells_[static_cast<std::size_t>(row_ * kColumns + col_)] = Cell{ch, attr_};
  rowPending_ = true;
  onPut(ch, attr_);
  // Wrapping at once keeps col_ within 0..79, so the index above stays inside the row.
  if (++col_ == kColumns) endLine(true);
}

void ShadowConsole::endLine(bool wrapped) {
  onLineEnd(row_, wrapped);
  rowPending_ = false;
  col_ = 0;
  if (row_ < kRows - 1) {
    ++row_;
    return;
  }
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', attr_});
}

void ShadowConsole::newLine() {
  endLine(false);
  onFlush();
}

void ShadowConsole::setColour(std::uint8_t attribute) { attr_ = attribute; }

void ShadowConsole::clear() {
  cells_.fill(Cell{' ', attr_});
  col_ = 0;
  row_ = 0;
  rowPending_ = false;
  onClear();
  onFlush();
}

void ShadowConsole::moveCursor(int column, int row) {
  int toCol = std::clamp(column, 1, kColumns) - 1;
  int toRow = std::clamp(row, 1, kRows) - 1;
  int fromCol = col_, fromRow = row_;
  col_ = toCol;
  row_ = toRow;
  onMove(fromCol, fromRow, toCol, toRow);
  onFlush();
}

void ShadowConsole::showCursor(bool visible) {
  cursorVisible_ = visible;
  onShowCursor(visible);
  onFlush();
}

void ShadowConsole::restoreCells(std::span<const Cell> cells) {
  // A shorter span leaves the remaining cells as they were; cursor and colour are not restored.
  std::size_t n = std::min(cells.size(), cells_.size());
  std::copy_n(cells.begin(), n, cells_.begin());
  onRestore();
  onFlush();
}

std::string ShadowConsole::rowText(int row) const {
  std::string text = wholeRowText(row);
  // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
  // is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ShadowConsole::wholeRowText(int row) const {
  if (row < 1 || row > kRows) return {};
  std::string text;
  for (int c = 0; c < kColumns; ++c) {
    auto ch = cells_[static_cast<std::size_t>((row - 1) * kColumns + c)].ch;
    text.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
  }
  return text;
}

}  // namespace korva::platform
