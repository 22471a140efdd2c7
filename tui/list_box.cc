/*
 * Shows a scrolling list and the bar that goes with it. The list owns the position: focusItem()
 * sets focused_ and top_ and passes the result to the bar through updateBar(). The bar does not
 * move itself on a click or key; it asks for a change through onScroll, which the list answers
 * with focusItem(), and the new value comes back by setRange().
 */
#include "tui/list_box.h"

#include <algorithm>

#include "tui/palette.h"

namespace korva::tui {

namespace {
constexpr std::uint8_t kUpArrow = 0x1E;
constexpr std::uint8_t kDownArrow = 0x1F;
constexpr std::uint8_t kPageArea = 0xB1;
constexpr std::uint8_t kThumb = 0xFE;
}  // namespace

ScrollBar::ScrollBar(Rect bounds) : View(bounds) { postProcess_ = true; }

void ScrollBar::setRange(int value, int maximum, int pageStep) {
  // The maximum is settled first because the value is clamped against it. A page of at least 1
  // makes a page step move even in a very low list.
  max_ = std::max(maximum, 0);
  value_ = std::clamp(value, 0, max_);
  page_ = std::max(pageStep, 1);
}

void ScrollBar::draw(Canvas& canvas) {
  const std::uint8_t page = colour(palette::dialog::kScrollPage);
  const std::uint8_t controls = colour(palette::dialog::kScrollControls);
  const int h = size().y;
  canvas.put(0, 0, kUpArrow, controls);
  canvas.put(0, h - 1, kDownArrow, controls);
  canvas.fill({0, 1, 1, h - 1}, kPageArea, page);
  const int track = h - 2;
  if (track <= 0) return;
  // Scales the value to the rows between the arrows: height 12 gives a track of 10, and value 5 of
  // 20 gives 5 * 9 / 20 = 2, drawn in row 3. A maximum of 0 is kept away from the division.
  const int thumb = max_ == 0 ? 0 : static_cast<int>(static_cast<long>(value_) * (track - 1) / max_);
  canvas.put(0, 1 + thumb, kThumb, controls);
}

void ScrollBar::handleEvent(Event& event) {
  if (!onScroll) return;
  if (event.type == Event::Type::kMouseDown) {
    const int y = toLocal(event.where).y;
    const int h = size().y;
    const int track = h - 2;
    // Must match the formula in draw(), so that a click is judged against the thumb the user sees.
    const int thumb =
        max_ == 0 || track <= 0 ? 0 : static_cast<int>(static_cast<long>(value_) * (track - 1) / max_);
    if (y == 0) {
      onScroll(-1);
    } else if (y == h - 1) {
      onScroll(1);
    } else {
      // With the thumb in row 3, rows 1 and 2 page up; the thumb itself and the rows below it page
      // down.
      onScroll(y - 1 < thumb ? -page_ : page_);
    }
    event.clear();
    return;
  }
  // The bar answers the keyboard too, for whoever lets these keys pass.
  if (event.type != Event::Type::kKey) return;
  int delta = 0;
  switch (event.key) {
    case key::kUp:
      delta = -1;
      break;
    case key::kDown:
      delta = 1;
      break;
    case key::kPageUp:
      delta = -page_;
      break;
    case key::kPageDown:
      delta = page_;
      break;
    default:
      return;
  }
  onScroll(delta);
  event.clear();
}

ListBox::ListBox(Rect bounds, ScrollBar* scrollBar) : View(bounds), bar_(scrollBar) {
  selectable_ = true;
  // The callback holds this list's address, so the list must not move and must outlive the bar's
  // use of it.
  if (bar_ != nullptr) bar_->onScroll = [this](int delta) { focusItem(focused_ + delta); };
}

void ListBox::setItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // Focusing the same index again fits it to the new count and refreshes the bar: index 9 becomes
  // 3 when 4 items are left.
  focusItem(focused_);
}

void ListBox::focusItem(int index) {
  const int count = static_cast<int>(items_.size());
  const int rows = std::max(size().y, 1);
  // An empty list is handled apart because the clamp would get an upper limit of -1.
  focused_ = count == 0 ? 0 : std::clamp(index, 0, count - 1);
  if (focused_ < top_) top_ = focused_;
  // Scrolls just far enough: with 5 rows, going from item 0 to 7 sets top_ to 3. The clamp after
  // it pulls top_ back when the list has become shorter, so no rows stay blank while items are
  // hidden above.
  if (focused_ >= top_ + rows) top_ = focused_ - rows + 1;
  top_ = std::clamp(top_, 0, std::max(count - rows, 0));
  updateBar();
}

void ListBox::updateBar() {
  // The bar's maximum is the last index, not the count. Its page is one row less than the view, so
  // one item stays in sight.
  if (bar_ != nullptr)
    bar_->setRange(focused_, std::max(static_cast<int>(items_.size()) - 1, 0), size().y - 1);
}

void ListBox::draw(Canvas& canvas) {
  using namespace palette::dialog;
  const std::uint8_t normal = colour(kListNormal);
  const std::uint8_t focusedAttr = colour(kListFocused);
  const std::uint8_t selectedAttr = colour(kListSelected);
  for (int row = 0; row < size().y; ++row) {
    const int index = top_ + row;
    std::uint8_t attr = normal;
    if (index == focused_ && index < static_cast<int>(items_.size()))
      attr = focused() ? focusedAttr : selectedAttr;
    canvas.fill({0, row, size().x, row + 1}, ' ', attr);
    if (index < static_cast<int>(items_.size()))
      canvas.text(1, row, items_[static_cast<std::size_t>(index)], attr);
  }
}

void ListBox::handleEvent(Event& event) {
  const int rows = std::max(size().y, 1);
  if (event.type == Event::Type::kMouseDown) {
    const int index = top_ + toLocal(event.where).y;
    if (index < static_cast<int>(items_.size())) {
      focusItem(index);
      if (event.doubleClick) {
        // Returns before the clear() below, which would wipe out the command. A click under the
        // last item gets no command and is just used up.
        event = Event::commandEvent(cmd::kListItemChosen);
        return;
      }
    }
    event.clear();
    return;
  }
  if (event.type != Event::Type::kKey || !focused()) return;
  switch (event.key) {
    case key::kUp:
      focusItem(focused_ - 1);
      break;
    case key::kDown:
      focusItem(focused_ + 1);
      break;
    case key::kPageUp:
      focusItem(focused_ - rows);
      break;
    case key::kPageDown:
      focusItem(focused_ + rows);
      break;
    case key::kHome:
      focusItem(0);
      break;
    case key::kEnd:
      focusItem(static_cast<int>(items_.size()) - 1);
      break;
    case ' ':
      event = Event::commandEvent(cmd::kListItemChosen);
      return;
    default:
      return;
  }
  event.clear();
}

}  // namespace korva::tui
