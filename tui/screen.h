// The in-memory screen: a grid of code page 437 character and attribute
// cells that every view draws into.  Back-ends show it (terminal) or hand it
// to tests (headless).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/geometry.h"

namespace korva::tui {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
 public:
  Screen(int width, int height) { resize(width, height); }

  void resize(int width, int height);
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }

  [[nodiscard]] Cell& at(int x, int y) { return cells_[static_cast<std::size_t>(y * width_ + x)]; }
  [[nodiscard]] const Cell& at(int x, int y) const {
    return cells_[static_cast<std::size_t>(y * width_ + x)];
  }

  // The characters of `length` cells from (x, y), as CP437 bytes.
  [[nodiscard]] std::string text(int x, int y, int length) const;
  // One whole line.
  [[nodiscard]] std::string line(int y) const { return text(0, y, width_); }

  // Where the text cursor stands, or x < 0 when it is hidden.
  Point cursor{-1, -1};
  bool blockCursor = false;  // overwrite mode; a line cursor otherwise

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Cell> cells_;
};

// A view's window onto the screen: coordinates are relative to `origin`, and
// nothing is written outside `clip` (global coordinates).
class Canvas {
 public:
  Canvas(Screen& screen, Point origin, Rect clip) : screen_(screen), origin_(origin), clip_(clip) {}

  void put(int x, int y, std::uint8_t ch, std::uint8_t attr);
  void text(int x, int y, std::string_view cp437, std::uint8_t attr);
  void fill(const Rect& local, std::uint8_t ch, std::uint8_t attr);
  // Text with "~" marking hotkey letters: the letters between two tildes are
  // drawn in `hotAttr`.  Returns the width drawn.
  int hotkeyText(int x, int y, std::string_view marked, std::uint8_t attr, std::uint8_t hotAttr);
  // Darkens a cell (the shadow of a window), keeping its character.
  void shade(int x, int y);

  // The canvas of a child whose bounds are `local` in this canvas.
  [[nodiscard]] Canvas sub(const Rect& local) const;
  [[nodiscard]] Point origin() const { return origin_; }
  [[nodiscard]] Screen& screen() const { return screen_; }

 private:
  Screen& screen_;
  Point origin_;
  Rect clip_;
};

// Width of a text with hotkey tildes removed.
[[nodiscard]] int markedWidth(std::string_view marked);
// The hotkey letter of a marked text, upper-cased, or 0 when there is none.
[[nodiscard]] char hotkeyOf(std::string_view marked);

}  // namespace korva::tui
