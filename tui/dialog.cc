/*
 * Draws a dialog with its frame and turns keys and commands into the end of its modal run. An
 * event goes to Group::handleEvent first, and the dialog's own rules work on what is left in it.
 * They rewrite the event in place, step by step within one call: Enter becomes cmd::kDefault, then
 * the default button's command, and Esc or the close box becomes cmd::kCancel.
 */
#include "tui/dialog.h"

#include "tui/controls.h"
#include "tui/palette.h"

namespace korva::tui {

namespace {
constexpr std::uint8_t kCloseIcon = 0xFE;
}

void Frame::draw(Canvas& canvas) {
  const bool active = owner() != nullptr && owner()->focused();
  const std::uint8_t attr = colour(active ? palette::dialog::kFrameActive : palette::dialog::kFramePassive);
  const int w = size().x;
  const int h = size().y;
  // Double lines for the active window, single for the others.
  const std::uint8_t horizontal = active ? 0xCD : 0xC4;
  const std::uint8_t vertical = active ? 0xBA : 0xB3;
  canvas.fill({1, 0, w - 1, 1}, horizontal, attr);
  canvas.fill({1, h - 1, w - 1, h}, horizontal, attr);
  canvas.fill({0, 1, 1, h - 1}, vertical, attr);
  canvas.fill({w - 1, 1, w, h - 1}, vertical, attr);
  canvas.put(0, 0, active ? 0xC9 : 0xDA, attr);
  canvas.put(w - 1, 0, active ? 0xBB : 0xBF, attr);
  canvas.put(0, h - 1, active ? 0xC8 : 0xC0, attr);
  canvas.put(w - 1, h - 1, active ? 0xBC : 0xD9, attr);
  if (const auto* dialog = dynamic_cast<const Dialog*>(owner())) {
    const std::string title = " " + dialog->title() + " ";
    const int len = static_cast<int>(title.size());
    // A title that does not fit is left out, not cut. With w = 40, "Open" becomes 6 characters
    // with its blanks, passes 6 < 30 and starts at column 17.
    if (len < w - 10) canvas.text((w - len) / 2, 0, title, attr);
  }
  if (active) {
    const std::uint8_t icon = colour(palette::dialog::kFrameIcon);
    canvas.put(2, 0, '[', attr);
    canvas.put(3, 0, kCloseIcon, icon);
    canvas.put(4, 0, ']', attr);
  }
}

void Frame::handleEvent(Event& event) {
  if (event.type != Event::Type::kMouseDown) return;
  const Point p = toLocal(event.where);
  // Columns 2 to 4 are the close box that draw() puts there. The press is replaced by a command so
  // that the dialog can act on it after the children have had the event.
  if (p.y == 0 && p.x >= 2 && p.x <= 4) event = Event::commandEvent(cmd::kClose);
}

Dialog::Dialog(Rect bounds, std::string title) : Group(bounds), title_(std::move(title)) {
  shadow_ = true;
  selectable_ = true;
  insert(std::make_unique<Frame>(Rect{0, 0, bounds.width(), bounds.height()}));
}

std::string_view Dialog::palette() const { return palette::kDialog; }

void Dialog::draw(Canvas& canvas) {
  // The background goes first, as it would otherwise wipe out the children.
  canvas.fill({0, 0, size().x, size().y}, ' ', colour(palette::dialog::kFramePassive));
  Group::draw(canvas);
}

void Dialog::handleEvent(Event& event) {
  Group::handleEvent(event);
  if (event.type == Event::Type::kKey) {
    switch (event.key) {
      case key::kEscape:
        event = Event::commandEvent(cmd::kCancel);
        break;
      case key::kEnter:
        event = Event::commandEvent(cmd::kDefault);
        break;
      case key::kTab:
      case key::kShiftTab:
        focusNext(event.key == key::kTab);
        event.clear();
        return;
      default:
        return;
    }
  }
  if (event.type != Event::Type::kCommand) return;
  switch (event.command) {
    case cmd::kDefault:
      for (View* child : children()) {
        if (auto* button = dynamic_cast<Button*>(child); button != nullptr && button->isDefault()) {
          event = Event::commandEvent(button->command());
          break;
        }
      }
      // Still kDefault here means that no child is a default button, so Enter is used up without
      // effect.
      if (event.command == cmd::kDefault) {
        event.clear();
        return;
      }
      break;
    case cmd::kClose:
      event = Event::commandEvent(cmd::kCancel);
      break;
    default:
      break;
  }
  // Cancelling skips valid(), so wrong input cannot hold the user in the dialog. A refused
  // cmd::kOk is cleared too and goes no further.
  if (event.command == cmd::kCancel) {
    endModal(cmd::kCancel);
    event.clear();
  } else if (event.command == cmd::kOk) {
    if (valid(event.command)) endModal(event.command);
    event.clear();
  }
}

}  // namespace korva::tui
