/*
 * Runs the menus in two parts. MenuBar draws the names and turns a click, F10 or Alt with a letter
 * into cmd::kMenu, with the menu's index, or -1 for none in particular, in event.key. MenuSession
 * is the modal view that then takes the input: boxes_ is its stack of open boxes, parents first,
 * and the last one gets the keys. A choice goes through choose() to finish(), which stores the
 * command and ends the session. Both share the bar's highlighted field, which the session sets and
 * the bar draws.
 */
#include "tui/menu.h"

#include <algorithm>

#include "tui/palette.h"

namespace korva::tui {

namespace {
constexpr std::uint8_t kSubmenuMark = 0x10;

int upper(int k) { return (k >= 'a' && k <= 'z') ? k - 'a' + 'A' : k; }
}  // namespace

MenuBar::MenuBar(Rect bounds, std::vector<MenuItem> menus) : View(bounds), menus_(std::move(menus)) {
  preProcess_ = true;
}

std::string_view MenuBar::palette() const { return palette::kMenu; }

// Column 0 stays free and each name has a blank on either side, so names 4 and 5 wide start their
// fields at columns 1 and 7. The result is the column of the leading blank, not of the name.
int MenuBar::menuColumn(int index) const {
  int x = 1;
  for (int i = 0; i < index; ++i) x += markedWidth(menus_[static_cast<std::size_t>(i)].name) + 2;
  return x;
}

int MenuBar::menuAt(int column) const {
  for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
    const int x = menuColumn(i);
    if (column >= x && column < x + markedWidth(menus_[static_cast<std::size_t>(i)].name) + 2) return i;
  }
  return -1;
}

void MenuBar::draw(Canvas& canvas) {
  using namespace palette::menu;
  canvas.fill({0, 0, size().x, 1}, ' ', colour(kNormal));
  for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
    const bool lit = i == highlighted;
    const std::uint8_t attr = colour(lit ? kSelected : kNormal);
    const std::uint8_t hot = colour(lit ? kSelectedShortcut : kShortcut);
    const int x = menuColumn(i);
    const auto& name = menus_[static_cast<std::size_t>(i)].name;
    canvas.put(x, 0, ' ', attr);
    const int w = canvas.hotkeyText(x + 1, 0, name, attr, hot);
    canvas.put(x + 1 + w, 0, ' ', attr);
  }
}

void MenuBar::handleEvent(Event& event) {
  if (event.type == Event::Type::kMouseDown) {
    const int index = menuAt(toLocal(event.where).x);
    // The assignment replaces the whole event, so the key has to be set after it.
    event = index < 0 ? Event{} : Event::commandEvent(cmd::kMenu);
    event.key = index;
    return;
  }
  if (event.type != Event::Type::kKey) return;
  if (event.key == key::kF10) {
    event = Event::commandEvent(cmd::kMenu);
    event.key = -1;
    return;
  }
  // The Alt bit is 0x2000, which the codes of the other special keys do not contain. Alt+F is
  // 0x2046 and leaves 0x46, the letter F. A letter without a menu leaves the event as it is.
  if ((event.key & key::kAlt) == 0) return;
  const int letter = event.key & ~key::kAlt;
  for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
    if (hotkeyOf(menus_[static_cast<std::size_t>(i)].name) == letter) {
      event = Event::commandEvent(cmd::kMenu);
      event.key = i;
      return;
    }
  }
}

// A menu of -1, as F10 sends it, starts at the first menu.
MenuSession::MenuSession(Rect bounds, MenuBar& bar, int menu, bool open)
    : View(bounds), bar_(bar), menu_(std::max(menu, 0)) {
  selectable_ = true;
  switchMenu(menu_, open);
}

std::string_view MenuSession::palette() const { return palette::kMenu; }

Rect MenuSession::boxBounds(const std::vector<MenuItem>& items, Point at) const {
  int width = 0;
  for (const auto& item : items)
    width = std::max(width, markedWidth(item.name) + (item.submenu.empty() ? 0 : 2));
  // Six columns are the border and two blanks on each side; a submenu mark needs two more. Three
  // items with names up to 8 wide and no submenus give a box of 14 by 5.
  width += 6;
  const int height = static_cast<int>(items.size()) + 2;
  const Point screen = size();
  int x = std::clamp(at.x, 0, std::max(screen.x - width, 0));
  // Keeps row 0 for the bar and the last row free: on 25 rows, a box 10 high starts at row 14 at
  // the latest and ends in row 23. The inner max keeps the limits in order when the box is too
  // high for the screen.
  int y = std::clamp(at.y, 1, std::max(screen.y - 1 - height, 1));
  return {x, y, x + width, y + height};
}

void MenuSession::switchMenu(int index, bool open) {
  const int count = static_cast<int>(bar_.menus().size());
  // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
  // count: -1 of 5 menus gives 4. The bar must have at least one menu.
  menu_ = ((index % count) + count) % count;
  bar_.highlighted = menu_;
  boxes_.clear();
  if (open) {
    const auto& items = bar_.menus()[static_cast<std::size_t>(menu_)].submenu;
    // The box points at the bar's own items, so the menus must not be changed while a session is
    // running.
    boxes_.push_back(Box{&items, 0, boxBounds(items, {bar_.menuColumn(menu_) - 1, 1})});
  }
}

void MenuSession::openBox() {
  if (boxes_.empty()) {
    switchMenu(menu_, true);
    return;
  }
  const Box& parent = boxes_.back();
  const MenuItem& item = (*parent.items)[static_cast<std::size_t>(parent.selected)];
  if (item.submenu.empty()) return;
  // The submenu starts at the middle of its parent, one row below the item: a parent at column 10,
  // row 1, 14 wide, with item 2 selected gives column 17, row 5.
  const Point at{parent.bounds.a.x + parent.bounds.width() / 2, parent.bounds.a.y + 1 + parent.selected + 1};
  // The position is worked out before the push, which may move the boxes and leave parent
  // dangling; item stays valid because it lies in the menu data.
  boxes_.push_back(Box{&item.submenu, 0, boxBounds(item.submenu, at)});
}

void MenuSession::choose() {
  if (boxes_.empty()) {
    openBox();
    return;
  }
  const Box& box = boxes_.back();
  const MenuItem& item = (*box.items)[static_cast<std::size_t>(box.selected)];
  if (!item.submenu.empty()) {
    openBox();
  } else {
    finish(item.command);
  }
}

void MenuSession::finish(int command) {
  chosen_ = command;
  bar_.highlighted = -1;
  // The modal result tells just whether something was chosen; the command itself is in chosen_.
  // Command 0 counts as leaving the menu.
  endModal(command == 0 ? cmd::kCancel : cmd::kOk);
}

std::string MenuSession::hint() const {
  if (boxes_.empty()) return bar_.menus()[static_cast<std::size_t>(menu_)].hint;
  const Box& box = boxes_.back();
  return (*box.items)[static_cast<std::size_t>(box.selected)].hint;
}

void MenuSession::draw(Canvas& canvas) {
  using namespace palette::menu;
  const std::uint8_t normal = colour(kNormal);
  // Parents come first, so that a submenu is drawn over them.
  for (const Box& box : boxes_) {
    Canvas c = canvas.sub(box.bounds);
    const int w = box.bounds.width();
    const int h = box.bounds.height();
    c.fill({0, 0, w, h}, ' ', normal);
    c.fill({1, 0, w - 1, 1}, 0xC4, normal);
    c.fill({1, h - 1, w - 1, h}, 0xC4, normal);
    c.fill({0, 1, 1, h - 1}, 0xB3, normal);
    c.fill({w - 1, 1, w, h - 1}, 0xB3, normal);
    c.put(0, 0, 0xDA, normal);
    c.put(w - 1, 0, 0xBF, normal);
    c.put(0, h - 1, 0xC0, normal);
    c.put(w - 1, h - 1, 0xD9, normal);
    for (int i = 0; i < static_cast<int>(box.items->size()); ++i) {
      const MenuItem& item = (*box.items)[static_cast<std::size_t>(i)];
      const bool lit = i == box.selected;
      const std::uint8_t attr = colour(lit ? kSelected : kNormal);
      c.fill({1, 1 + i, w - 1, 2 + i}, ' ', attr);
      c.hotkeyText(3, 1 + i, item.name, attr, colour(lit ? kSelectedShortcut : kShortcut));
      if (!item.submenu.empty()) c.put(w - 3, 1 + i, kSubmenuMark, attr);
    }
    // The box's shadow.
    for (int y = 1; y <= h; ++y) {
      c.shade(w, y);
      c.shade(w + 1, y);
    }
    // Starts at column 2 and stops before w, because the loop above has already shaded the two
    // corner cells of this row.
    for (int x = 2; x < w; ++x) c.shade(x, h);
  }
}

void MenuSession::handleEvent(Event& event) {
  if (event.type == Event::Type::kMouseDown) {
    click(event.where);
    event.clear();
    return;
  }
  if (event.type != Event::Type::kKey) return;
  const int k = event.key;
  // Cleared before the key is looked at: a key without a meaning here is used up as well and does
  // not reach another view.
  event.clear();
  if (closingKey(k) || sidewaysKey(k)) return;
  if (k == key::kEnter) {
    choose();
  } else if ((k & key::kAlt) != 0) {
    switchToMenuOfLetter(k & ~key::kAlt);
  } else if (boxes_.empty()) {
    barKey(k);
  } else {
    boxKey(k);
  }
}

// A click on the bar opens that menu (or leaves the menu when it hits no
// name); one on an item of an open box chooses it; one elsewhere in a box
// does nothing, and one outside everything leaves the menu.
void MenuSession::click(Point p) {
  // The screen position is compared without toLocal(), so this relies on the session and the bar
  // both starting at the screen's left top corner.
  if (p.y == bar_.bounds().a.y) {
    const int index = bar_.menuAt(p.x);
    if (index >= 0) {
      switchMenu(index, true);
    } else {
      finish(0);
    }
    return;
  }
  // Goes from the innermost box outwards, since a submenu covers part of its parent.
  for (int level = static_cast<int>(boxes_.size()) - 1; level >= 0; --level) {
    Box& box = boxes_[static_cast<std::size_t>(level)];
    if (!box.bounds.contains(p)) continue;
    // The border takes the box's first row: in a box at row 1, a click in row 3 hits item 1.
    const int row = p.y - box.bounds.a.y - 1;
    if (row >= 0 && row < static_cast<int>(box.items->size())) {
      // Closes the submenus deeper than the clicked box, so that choose() works on this one.
      boxes_.resize(static_cast<std::size_t>(level) + 1);
      boxes_.back().selected = row;
      choose();
    }
    return;
  }
  finish(0);
}

// Esc closes a submenu back to its parent box; from a box of the bar, or
// the bar itself, it leaves the menu, as F10 does from anywhere.
bool MenuSession::closingKey(int k) {
  if (k == key::kEscape) {
    if (boxes_.size() > 1) {
      boxes_.pop_back();
    } else {
      finish(0);
    }
    return true;
  }
  if (k == key::kF10) {
    finish(0);
    return true;
  }
  return false;
}

// Right opens the highlighted item's submenu, Left closes a submenu; at the
// top level both move to the neighbouring menu of the bar.
bool MenuSession::sidewaysKey(int k) {
  if (k != key::kLeft && k != key::kRight) return false;
  const bool onSubmenu =
      !boxes_.empty() &&
      !(*boxes_.back().items)[static_cast<std::size_t>(boxes_.back().selected)].submenu.empty();
  if (k == key::kRight && onSubmenu) {
    openBox();
  } else if (k == key::kLeft && boxes_.size() > 1) {
    boxes_.pop_back();
  } else {
    // The neighbour opens its box only if one was open before; otherwise just the highlight moves.
    // Right on a plain item deep in a submenu also comes here and closes the whole stack.
    switchMenu(menu_ + (k == key::kLeft ? -1 : 1), !boxes_.empty());
  }
  return true;
}

void MenuSession::switchToMenuOfLetter(int letter) {
  for (int i = 0; i < static_cast<int>(bar_.menus().size()); ++i) {
    if (hotkeyOf(bar_.menus()[static_cast<std::size_t>(i)].name) == letter) switchMenu(i, true);
  }
}

// On the bar with no box open: Down opens the box, a letter its menu.
void MenuSession::barKey(int k) {
  if (k == key::kDown) {
    openBox();
    return;
  }
  // Typed letters are raised to upper case, the form in which hotkeys are compared.
  switchToMenuOfLetter(upper(k));
}

// In an open box: Up and Down move round, Home and End to the ends, an
// item's letter chooses it.
void MenuSession::boxKey(int k) {
  Box& box = boxes_.back();
  const int count = static_cast<int>(box.items->size());
  if (k == key::kUp || k == key::kDown) {
    // Wraps like switchMenu(): Up from item 0 of 4 gives (-1 + 4) % 4 = 3.
    box.selected = ((box.selected + (k == key::kUp ? -1 : 1)) % count + count) % count;
    return;
  }
  if (k == key::kHome || k == key::kEnd) {
    box.selected = k == key::kHome ? 0 : count - 1;
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (hotkeyOf((*box.items)[static_cast<std::size_t>(i)].name) == upper(k)) {
      box.selected = i;
      choose();
      // Leaves at once, because choose() may add a box and so make the reference box invalid. With
      // two items of the same letter the first one wins.
      return;
    }
  }
}

}  // namespace korva::tui
