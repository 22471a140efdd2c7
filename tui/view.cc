/*
 * Joins views into a tree through their owner links. Colours and global positions are found by
 * climbing towards the root, while events travel down: a click goes to the frontmost child under
 * it, a key to the children in three passes. A group's child order runs from back to front, so
 * drawing walks it forwards and hit-testing backwards.
 */
#include "tui/view.h"

#include <algorithm>

#include "tui/application.h"

namespace korva::tui {

std::uint8_t View::colour(std::uint8_t index) const {
  // An index that a palette does not hold shows as the classic error colour.
  constexpr std::uint8_t kErrorAttr = 0xCF;
  for (const View* v = this; v != nullptr; v = v->owner_) {
    const std::string_view pal = v->palette();
    // A view without a palette passes the index on unchanged. For a status line, index 1 becomes 2
    // through kMenu and is then looked up in the next palette above.
    if (pal.empty()) continue;
    if (index == 0 || index > pal.size()) return kErrorAttr;
    index = static_cast<std::uint8_t>(pal[index - 1]);
  }
  return index;
}

// Each group on the way up must have this branch as its current child, or keys would not reach the
// view.
void View::focus() {
  View* v = this;
  while (Group* owner = v->owner_) {
    owner->setCurrent(v);
    if (dynamic_cast<Application*>(owner) != nullptr) break;
    v = owner;
  }
}

Point View::toGlobal(Point local) const {
  Point p = local;
  for (const View* v = this; v != nullptr; v = v->owner_) p = p + v->bounds_.a;
  return p;
}

Application* View::application() {
  View* v = this;
  while (v->owner_ != nullptr) v = v->owner_;
  return dynamic_cast<Application*>(v);
}

void Group::attach(View& child) {
  child.owner_ = this;
  order_.push_back(&child);
  if (current_ == nullptr && child.selectable()) setCurrent(&child);
}

void Group::insertView(std::unique_ptr<View> child) {
  // The reference is taken first because the move empties the pointer.
  View& ref = *child;
  owned_.push_back(std::move(child));
  attach(ref);
}

void Group::insertBorrowed(View& child) { attach(child); }

void Group::remove(View& child) {
  if (current_ == &child) {
    child.setFocused(false);
    current_ = nullptr;
  }
  order_.erase(std::remove(order_.begin(), order_.end(), &child), order_.end());
  child.owner_ = nullptr;
  auto it = std::find_if(owned_.begin(), owned_.end(), [&](const auto& p) { return p.get() == &child; });
  // This destroys an owned child, so it comes after the last use of it; a borrowed one is merely
  // detached.
  if (it != owned_.end()) owned_.erase(it);
  if (current_ == nullptr) {
    for (auto rit = order_.rbegin(); rit != order_.rend(); ++rit) {
      if ((*rit)->selectable()) {
        setCurrent(*rit);
        break;
      }
    }
  }
}

void Group::setCurrent(View* child) {
  if (child == current_) return;
  if (current_ != nullptr) current_->setFocused(false);
  current_ = child;
  if (current_ != nullptr) current_->becameCurrent();
  // Inside an unfocused group the child becomes current without focus, and setFocused passes it on
  // later.
  if (current_ != nullptr && focused()) current_->setFocused(true);
}

void Group::setFocused(bool focused) {
  View::setFocused(focused);
  if (current_ != nullptr) current_->setFocused(focused);
}

void Group::draw(Canvas& canvas) {
  for (View* child : order_) {
    const Rect& r = child->bounds();
    if (child->hasShadow()) {
      // The shadow falls on what is already drawn behind the child. Bounds from (5,3) to (20,10)
      // shade columns 20 and 21 in rows 4 to 10, then row 10 from column 7 to 19.
      for (int y = r.a.y + 1; y < r.b.y + 1; ++y)
        for (int x = r.b.x; x < r.b.x + 2; ++x) canvas.shade(x, y);
      for (int x = r.a.x + 2; x < r.b.x; ++x) canvas.shade(x, r.b.y);
    }
    Canvas sub = canvas.sub(r);
    child->draw(sub);
  }
}

void Group::routeMouse(Event& event) {
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    View* child = *it;
    if (!child->bounds().moved(toGlobal({0, 0})).contains(event.where)) continue;
    if (child->selectable()) child->focus();
    child->handleEvent(event);
    return;
  }
}

void Group::handleEvent(Event& event) {
  if (event.type == Event::Type::kMouseDown) {
    routeMouse(event);
    return;
  }
  if (event.type != Event::Type::kKey) return;
  phase_ = Phase::kPreProcess;
  for (View* child : order_) {
    // A handler may turn the key into a command, as the status line does, which ends the remaining
    // passes.
    if (event.type != Event::Type::kKey) break;
    // The current child is skipped here and in the last pass, so it gets the key just once.
    if (child->preProcess() && child != current_) child->handleEvent(event);
  }
  phase_ = Phase::kFocused;
  if (event.type == Event::Type::kKey && current_ != nullptr) current_->handleEvent(event);
  phase_ = Phase::kPostProcess;
  for (View* child : order_) {
    if (event.type != Event::Type::kKey) break;
    if (child->postProcess() && child != current_) child->handleEvent(event);
  }
  phase_ = Phase::kFocused;
}

bool Group::valid(int command) {
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    if (!(*it)->valid(command)) {
      // The first child to refuse, searched from the front, becomes current so the user lands on
      // it.
      if ((*it)->selectable()) setCurrent(*it);
      return false;
    }
  }
  return true;
}

std::optional<Point> Group::caret() const {
  if (current_ == nullptr) return std::nullopt;
  auto c = current_->caret();
  if (!c) return std::nullopt;
  return *c + current_->bounds().a;
}

void Group::focusNext(bool forward) {
  if (order_.empty()) return;
  const auto n = static_cast<int>(order_.size());
  int start = 0;
  for (int i = 0; i < n; ++i)
    if (order_[static_cast<std::size_t>(i)] == current_) start = i;
  for (int step = 1; step <= n; ++step) {
    // Adding n keeps a backward step in range: from 0 of 5 it gives (-1 + 5) % 5 = 4. The nth step
    // returns to the start.
    const int i = ((forward ? start + step : start - step) % n + n) % n;
    View* v = order_[static_cast<std::size_t>(i)];
    if (v->selectable()) {
      setCurrent(v);
      return;
    }
  }
}

}  // namespace korva::tui
