/*
 * Keeps the cell grid in bounds and draws into it through canvases. A canvas adds its origin to
 * local coordinates and drops what falls outside its clip or the screen, so callers need not test
 * edges. Text and fills go through put cell by cell.
 */
#include "tui/screen.h"

#include <algorithm>

namespace korva::tui {

void Screen::resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  // Resizing blanks the whole grid. The product uses the clamped members, so a request for 0 by 0
  // still yields one cell.
  cells_.assign(static_cast<std::size_t>(width_ * height_), Cell{});
}

std::string Screen::text(int x, int y, int length) const {
  std::string out;
  if (y < 0 || y >= height_) return out;
  for (int i = x; i < x + length && i < width_; ++i) {
    // Columns left of the screen are skipped, not padded: text(-2, 0, 5) returns at most three
    // characters.
    if (i >= 0) out.push_back(static_cast<char>(at(i, y).ch));
  }
  return out;
}

void Canvas::put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
  const Point p = origin_ + Point{x, y};
  // The screen test is needed besides the clip, which may reach past the grid, because Screen::at
  // checks nothing.
  if (!clip_.contains(p) || p.x < 0 || p.y < 0 || p.x >= screen_.width() || p.y >= screen_.height()) return;
  screen_.at(p.x, p.y) = Cell{ch, attr};
}

void Canvas::text(int x, int y, std::string_view cp437, std::uint8_t attr) {
  for (char c : cp437) put(x++, y, static_cast<std::uint8_t>(c), attr);
}

void Canvas::fill(const Rect& local, std::uint8_t ch, std::uint8_t attr) {
  for (int y = local.a.y; y < local.b.y; ++y)
    for (int x = local.a.x; x < local.b.x; ++x) put(x, y, ch, attr);
}

int Canvas::hotkeyText(int x, int y, std::string_view marked, std::uint8_t attr, std::uint8_t hotAttr) {
  bool hot = false;
  int width = 0;
  for (char c : marked) {
    if (c == '~') {
      hot = !hot;
      continue;
    }
    put(x + width++, y, static_cast<std::uint8_t>(c), hot ? hotAttr : attr);
  }
  return width;
}

void Canvas::shade(int x, int y) {
  const Point p = origin_ + Point{x, y};
  if (!clip_.contains(p) || p.x < 0 || p.y < 0 || p.x >= screen_.width() || p.y >= screen_.height()) return;
  screen_.at(p.x, p.y).attr = 0x08;
}

Canvas Canvas::sub(const Rect& local) const {
  const Rect global = local.moved(origin_);
  // The origin stays unclipped, so a partly hidden child keeps its own coordinates.
  return Canvas(screen_, global.a, global.intersect(clip_));
}

int markedWidth(std::string_view marked) {
  return static_cast<int>(std::count_if(marked.begin(), marked.end(), [](char c) { return c != '~'; }));
}

char hotkeyOf(std::string_view marked) {
  const auto pos = marked.find('~');
  // A tilde that ends the text marks no letter.
  if (pos == std::string_view::npos || pos + 1 >= marked.size()) return 0;
  const char c = marked[pos + 1];
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace korva::tui
