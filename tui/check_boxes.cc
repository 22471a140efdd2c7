/*
 * Shows a column of items with a mark for each and keeps their states as bits of one word. The
 * row, the item index and the bit number are the same value, so a mouse row or a hotkey's index
 * leads straight to the bit to flip. Keys that match nothing are left uncleared for other views.
 */
#include "tui/check_boxes.h"

#include "tui/controls.h"
#include "tui/palette.h"

namespace korva::tui {

CheckBoxes::CheckBoxes(Rect bounds, std::vector<std::string> items) : View(bounds), items_(std::move(items)) {
  selectable_ = true;
  postProcess_ = true;
  for (const auto& item : items_) hotkeys_.push_back(hotkeyOf(item));
}

void CheckBoxes::draw(Canvas& canvas) {
  using namespace palette::dialog;
  const std::uint8_t normal = colour(kClusterNormal);
  const std::uint8_t selected = colour(kClusterSelected);
  const std::uint8_t shortcut = colour(kClusterShortcut);
  canvas.fill({0, 0, size().x, size().y}, ' ', normal);
  for (int i = 0; i < static_cast<int>(items_.size()) && i < size().y; ++i) {
    const std::uint8_t attr = (focused() && i == selected_) ? selected : normal;
    canvas.fill({0, i, size().x, i + 1}, ' ', attr);
    canvas.text(0, i, checked(i) ? " [X] " : " [ ] ", attr);
    canvas.hotkeyText(5, i, items_[static_cast<std::size_t>(i)], attr, shortcut);
  }
}

// Flips one bit: item 3 changes 0x0008. Items from 16 on have no bit in the word and are ignored.
void CheckBoxes::toggle(int item) {
  if (item < 0 || item >= static_cast<int>(items_.size()) || item >= 16) return;
  value_ = static_cast<std::uint16_t>(value_ ^ (1U << item));
}

void CheckBoxes::handleEvent(Event& event) {
  const int count = static_cast<int>(items_.size());
  if (event.type == Event::Type::kMouseDown) {
    const int row = toLocal(event.where).y;
    if (row >= 0 && row < count) {
      selected_ = row;
      toggle(row);
    }
    // Cleared even when the press lies below the last item.
    event.clear();
    return;
  }
  if (event.type != Event::Type::kKey) return;
  if (focused()) {
    switch (event.key) {
      case key::kUp:
        if (selected_ > 0) --selected_;
        event.clear();
        return;
      case key::kDown:
        if (selected_ + 1 < count) ++selected_;
        event.clear();
        return;
      case ' ':
        toggle(selected_);
        event.clear();
        return;
      default:
        break;
    }
  }
  // A plain letter works while the column has the focus; otherwise isHotkey decides. Letters are
  // folded to capitals first, so 'x' matches a stored 'X'. The first matching item wins if two
  // share a letter.
  for (int i = 0; i < count; ++i) {
    const char hot = hotkeys_[static_cast<std::size_t>(i)];
    int k = event.key;
    if (k >= 'a' && k <= 'z') k = k - 'a' + 'A';
    const bool plainWhileFocused = focused() && hot != 0 && k == static_cast<unsigned char>(hot);
    if (plainWhileFocused || isHotkey(event, hot, owner())) {
      focus();
      selected_ = i;
      toggle(i);
      event.clear();
      return;
    }
  }
}

}  // namespace korva::tui
