/*
 * Draws the key items and then the hint from left to right, and rewrites a matching click or key
 * in place as a command event. Hidden items take no room and cannot be clicked, but their keys
 * still work.
 */
#include "tui/status_line.h"

#include "tui/palette.h"

namespace korva::tui {

StatusLine::StatusLine(Rect bounds, std::vector<StatusItem> items) : View(bounds), items_(std::move(items)) {
  // Group::handleEvent offers keys to such views before the current one, so these keys win over
  // the focused view.
  preProcess_ = true;
}

std::string_view StatusLine::palette() const { return palette::kMenu; }

void StatusLine::draw(Canvas& canvas) {
  using namespace palette::menu;
  const std::uint8_t normal = colour(kNormal);
  const std::uint8_t shortcut = colour(kShortcut);
  canvas.fill({0, 0, size().x, 1}, ' ', normal);
  int x = 0;
  for (const auto& item : items_) {
    if (item.text.empty()) continue;
    x += 1;
    x += canvas.hotkeyText(x, 0, item.text, normal, shortcut);
    x += 1;
  }
  const std::string text = hint ? hint() : std::string();
  if (!text.empty()) {
    canvas.put(x, 0, 0xB3, normal);
    canvas.text(x + 2, 0, text, normal);
  }
}

void StatusLine::handleEvent(Event& event) {
  if (event.type == Event::Type::kMouseDown) {
    int x = toLocal(event.where).x;
    int left = 0;
    for (const auto& item : items_) {
      if (item.text.empty()) continue;
      // Must match the blank drawn on each side: "~Alt-Z~ DOS Shell" spans 15 + 2 = 17 columns.
      const int width = markedWidth(item.text) + 2;
      if (x >= left && x < left + width) {
        event = Event::commandEvent(item.command);
        return;
      }
      left += width;
    }
    event.clear();
    return;
  }
  if (event.type != Event::Type::kKey) return;
  for (const auto& item : items_) {
    if (item.key == event.key) {
      event = Event::commandEvent(item.command);
      return;
    }
  }
}

}  // namespace korva::tui
