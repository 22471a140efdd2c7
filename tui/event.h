// Input events and key codes of the text-UI layer.  Printable keys carry
// their CP437 byte; the other keys and Alt combinations have codes above 255.
#pragma once

#include <cstdint>

#include "tui/geometry.h"

namespace korva::tui {

namespace key {
inline constexpr int kEnter = 0x1000;
inline constexpr int kEscape = 0x1001;
inline constexpr int kTab = 0x1002;
inline constexpr int kShiftTab = 0x1003;
inline constexpr int kBackspace = 0x1004;
inline constexpr int kDelete = 0x1005;
inline constexpr int kInsert = 0x1006;
inline constexpr int kHome = 0x1007;
inline constexpr int kEnd = 0x1008;
inline constexpr int kLeft = 0x1009;
inline constexpr int kRight = 0x100A;
inline constexpr int kUp = 0x100B;
inline constexpr int kDown = 0x100C;
inline constexpr int kPageUp = 0x100D;
inline constexpr int kPageDown = 0x100E;
inline constexpr int kShiftLeft = 0x100F;
inline constexpr int kShiftRight = 0x1010;
inline constexpr int kShiftHome = 0x1011;
inline constexpr int kShiftEnd = 0x1012;
inline constexpr int kF10 = 0x101A;
// Alt with a letter or digit: kAlt | the upper-case character.
inline constexpr int kAlt = 0x2000;

[[nodiscard]] constexpr int alt(char c) { return kAlt | ((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c); }
[[nodiscard]] constexpr bool isPrintable(int k) { return k >= 0x20 && k <= 0xFF && k != 0x7F; }
}  // namespace key

// Command numbers.  The layer's own are below 100; an application's start
// at 100.
namespace cmd {
inline constexpr int kNone = 0;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kQuit = 3;
inline constexpr int kClose = 4;
inline constexpr int kDefault = 5;  // Enter in a dialog: the default button
inline constexpr int kMenu = 6;     // open the menu bar
inline constexpr int kListItemChosen = 7;
inline constexpr int kFirstUser = 100;
}  // namespace cmd

enum class MouseButton : std::uint8_t { kLeft = 1, kRight = 2, kMiddle = 4 };

struct Event {
  // kStop: the program has been asked to stop (a termination request, the
  // terminal hung up); every view ends as if cancelled, the application
  // with a quit.
  enum class Type { kNothing, kKey, kMouseDown, kCommand, kStop };
  Type type = Type::kNothing;
  int key = 0;
  Point where;               // global screen position of a mouse press
  std::uint8_t buttons = 0;  // MouseButton bits
  bool doubleClick = false;
  int command = 0;

  static Event keyPress(int k) {
    Event e;
    e.type = Type::kKey;
    e.key = k;
    return e;
  }
  static Event mouse(Point p, std::uint8_t buttons = 1, bool dbl = false) {
    Event e;
    e.type = Type::kMouseDown;
    e.where = p;
    e.buttons = buttons;
    e.doubleClick = dbl;
    return e;
  }
  static Event commandEvent(int c) {
    Event e;
    e.type = Type::kCommand;
    e.command = c;
    return e;
  }
  static Event stopRequest() {
    Event e;
    e.type = Type::kStop;
    return e;
  }
  void clear() { type = Type::kNothing; }
  [[nodiscard]] bool isKey(int k) const { return type == Type::kKey && key == k; }
};

}  // namespace korva::tui
