/*
 * Draws static text, labels and buttons, and turns key and mouse events into focus changes or
 * commands. Hotkeys of labels and buttons go through one shared test that takes the owner's event
 * phase into account. A label passes the focus to its linked view, while a button rewrites the
 * event into its command, which then travels on to whoever handles commands.
 */
#include "tui/controls.h"

#include <algorithm>

#include "tui/palette.h"

namespace korva::tui {

// The centre mark counts for one line only, so each line that has text gets its own; an empty one
// adds just its line break.
std::string centredLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  bool first = true;
  for (std::string_view line : lines) {
    if (!first) text += '\n';
    first = false;
    if (!line.empty()) text += kCentreMark;
    text += line;
  }
  return text;
}

// Alt with the letter matches in any phase. The bare letter matches only in the group's
// post-process phase, after the focused view has had its chance, so typing into a field does not
// set off a button. Without a group only Alt works.
bool isHotkey(const Event& event, char hot, const Group* group) {
  if (hot == 0 || event.type != Event::Type::kKey) return false;
  if (event.key == key::alt(hot)) return true;
  if (group == nullptr || group->phase() != Group::Phase::kPostProcess) return false;
  int k = event.key;
  if (k >= 'a' && k <= 'z') k = k - 'a' + 'A';
  return k == static_cast<unsigned char>(hot);
}

void StaticText::draw(Canvas& canvas) {
  const std::uint8_t attr = colour(palette::dialog::kStaticText);
  const int width = std::max(size().x, 1);
  canvas.fill({0, 0, size().x, size().y}, ' ', attr);
  int y = 0;
  std::size_t start = 0;
  // The equals sign lets an empty text or one ending in a line break still yield a last, empty
  // line; start then passes the size and the loop ends.
  while (start <= text_.size() && y < size().y) {
    std::size_t end = text_.find('\n', start);
    if (end == std::string::npos) end = text_.size();
    std::string_view line(text_.data() + start, end - start);
    bool centred = false;
    if (!line.empty() && line.front() == kCentreMark) {
      line.remove_prefix(1);
      centred = true;
    }
    // Lines wider than the view wrap at the last blank that fits.
    do {
      std::string_view piece = line;
      if (static_cast<int>(piece.size()) > width) {
        // The search includes the position just past the width, so a word that fits exactly is
        // kept. "hello brave world" breaks after "brave" at width 11 and after "hello" at width
        // 10. With no usable blank the piece is cut at the full width.
        const auto blank = line.rfind(' ', static_cast<std::size_t>(width));
        piece = line.substr(
            0, blank == std::string_view::npos || blank == 0 ? static_cast<std::size_t>(width) : blank);
      }
      const int x = centred ? (width - static_cast<int>(piece.size())) / 2 : 0;
      canvas.text(x, y++, piece, attr);
      line.remove_prefix(piece.size());
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    } while (!line.empty() && y < size().y);
    start = end + 1;
  }
}

// The hotkey is taken from the member text_, since the parameter has been moved from by then. This
// needs text_ to be declared before hotkey_ in the class; the button relies on the same order for
// its title.
Label::Label(Rect bounds, std::string text, View* link)
    : View(bounds), text_(std::move(text)), link_(link), hotkey_(hotkeyOf(text_)) {
  postProcess_ = true;
}

void Label::draw(Canvas& canvas) {
  const bool lit = link_ != nullptr && link_->focused();
  const std::uint8_t attr = colour(lit ? palette::dialog::kLabelSelected : palette::dialog::kLabelNormal);
  canvas.fill({0, 0, size().x, size().y}, ' ', attr);
  canvas.hotkeyText(1, 0, text_, attr, colour(palette::dialog::kLabelShortcut));
}

void Label::handleEvent(Event& event) {
  if (link_ == nullptr) return;
  if (event.type == Event::Type::kMouseDown || isHotkey(event, hotkey_, owner())) {
    link_->focus();
    event.clear();
  }
}

Button::Button(Rect bounds, std::string title, int command, bool isDefault)
    : View(bounds),
      title_(std::move(title)),
      command_(command),
      default_(isDefault),
      hotkey_(hotkeyOf(title_)) {
  selectable_ = true;
  postProcess_ = true;
}

void Button::draw(Canvas& canvas) {
  using namespace palette::dialog;
  const std::uint8_t face = colour(focused() ? kButtonSelected : default_ ? kButtonDefault : kButtonNormal);
  const std::uint8_t shadow = colour(kButtonShadow);
  const int w = size().x;
  // The face leaves the last column free for the shadow, so the title is centred in w - 1 cells:
  // in a button 10 wide, a title of width 2 starts at column 3.
  canvas.fill({0, 0, w - 1, 1}, ' ', face);
  const int textWidth = markedWidth(title_);
  canvas.hotkeyText((w - 1 - textWidth) / 2, 0, title_, face, colour(kButtonShortcut));
  // The shadow: a half block at the right of the face, upper halves below.
  canvas.put(w - 1, 0, 0xDC, shadow);
  canvas.fill({1, 1, w, 2}, 0xDF, shadow);
}

// The event is replaced, not cleared, so it goes on as a command. Blank and Enter count only while
// the button has the focus.
void Button::handleEvent(Event& event) {
  const bool own = focused() && (event.isKey(' ') || event.isKey(key::kEnter));
  if (event.type == Event::Type::kMouseDown || own || isHotkey(event, hotkey_, owner())) {
    event = Event::commandEvent(command_);
  }
}

}  // namespace korva::tui
