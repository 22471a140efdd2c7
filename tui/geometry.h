// Points and rectangles of the character screen.  A rectangle holds its
// left/top corner and its right/bottom edge exclusive, as screen bounds are
// given everywhere in the editor.
#pragma once

#include <algorithm>

namespace korva::tui {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  Point operator+(Point o) const { return {x + o.x, y + o.y}; }
  Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Rect {
  Point a;  // left, top (inclusive)
  Point b;  // right, bottom (exclusive)

  Rect() = default;
  Rect(int left, int top, int right, int bottom) : a{left, top}, b{right, bottom} {}

  [[nodiscard]] int width() const { return b.x - a.x; }
  [[nodiscard]] int height() const { return b.y - a.y; }
  [[nodiscard]] bool empty() const { return width() <= 0 || height() <= 0; }
  [[nodiscard]] bool contains(Point p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }
  [[nodiscard]] Rect moved(Point d) const { return {a.x + d.x, a.y + d.y, b.x + d.x, b.y + d.y}; }
  [[nodiscard]] Rect intersect(const Rect& o) const {
    return {std::max(a.x, o.a.x), std::max(a.y, o.a.y), std::min(b.x, o.b.x), std::min(b.y, o.b.y)};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace korva::tui
