/*
 * Edits one line of text, with cursor, scroll offset and selection kept as byte indexes into
 * text_; the selection runs from selStart_ up to but not including selEnd_. Keys and clicks change
 * the text or the cursor, then keepCursorVisible() adjusts first_, on which both draw() and
 * caret() rely. When the dialog is to be accepted, valid() asks the validator and, on a refusal,
 * brings the user back to this line.
 */
#include "tui/input_line.h"

#include <algorithm>

#include "tui/application.h"
#include "tui/palette.h"
#include "tui/view.h"

namespace korva::tui {

namespace {
constexpr std::uint8_t kLeftArrow = 0x11;
constexpr std::uint8_t kRightArrow = 0x10;
}  // namespace

InputLine::InputLine(Rect bounds, int maxLength, std::unique_ptr<Validator> validator)
    : View(bounds), maxLength_(maxLength), validator_(std::move(validator)) {
  selectable_ = true;
}

void InputLine::setText(std::string_view text) {
  text_.assign(text.substr(0, static_cast<std::size_t>(std::max(maxLength_, 0))));
  selStart_ = selEnd_ = 0;
  cursor_ = static_cast<int>(text_.size());
  first_ = 0;
  keepCursorVisible();
  // The current line of a dialog shows its new text selected, ready to be
  // typed over.
  if (owner() != nullptr && owner()->current() == this) selectAll();
}

void InputLine::selectAll() {
  selStart_ = 0;
  selEnd_ = static_cast<int>(text_.size());
  // The anchor at 0 lets a following Shift key shrink the selection from its end: with 5
  // characters, Shift+Left leaves 0 to 4 selected.
  anchor_ = 0;
  cursor_ = selEnd_;
  keepCursorVisible();
}

void InputLine::keepCursorVisible() {
  // The first and last columns are kept for the scroll arrows. In a field 10 wide, room is 8;
  // cursor 12 with first_ 0 moves first_ to 4, which puts the caret in column 9, the last one.
  const int room = std::max(size().x - 2, 1);
  if (cursor_ < first_) first_ = cursor_;
  // The cursor may stand in the last column, just behind the shown text.
  if (cursor_ - first_ > room) first_ = cursor_ - room;
  first_ = std::max(first_, 0);
}

void InputLine::draw(Canvas& canvas) {
  using namespace palette::dialog;
  const std::uint8_t normal = colour(kInputNormal);
  const std::uint8_t selected = colour(kInputSelected);
  const std::uint8_t arrows = colour(kInputArrows);
  const int w = size().x;
  canvas.fill({0, 0, w, 1}, ' ', normal);
  const int room = w - 2;
  for (int i = 0; i < room && first_ + i < static_cast<int>(text_.size()); ++i) {
    const int pos = first_ + i;
    // The selection stays stored while the line is not focused, but is not shown.
    const bool inSel = focused() && pos >= selStart_ && pos < selEnd_;
    canvas.put(i + 1, 0, static_cast<std::uint8_t>(text_[static_cast<std::size_t>(pos)]),
               inSel ? selected : normal);
  }
  if (first_ > 0) canvas.put(0, 0, kLeftArrow, arrows);
  if (static_cast<int>(text_.size()) - first_ > room) canvas.put(w - 1, 0, kRightArrow, arrows);
}

void InputLine::deleteSelection() {
  // An empty selection is left alone, so typing can call this without a test of its own.
  if (selEnd_ <= selStart_) return;
  text_.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selEnd_ - selStart_));
  cursor_ = selStart_;
  selStart_ = selEnd_ = 0;
}

void InputLine::moveCursor(int to, bool extend) {
  const int len = static_cast<int>(text_.size());
  to = std::clamp(to, 0, len);
  if (extend) {
    // The anchor is the end that stays put, taken from the old cursor when a selection starts;
    // cursor_ is therefore updated last. From cursor 3, two Shift+Right select 3 to 5, and a
    // Shift+Left then gives 3 to 4.
    if (selEnd_ <= selStart_) anchor_ = cursor_;
    selStart_ = std::min(anchor_, to);
    selEnd_ = std::max(anchor_, to);
  } else {
    selStart_ = selEnd_ = 0;
  }
  cursor_ = to;
}

void InputLine::handleEvent(Event& event) {
  if (event.type == Event::Type::kMouseDown) {
    const int x = toLocal(event.where).x;
    // Text starts in column 1, so with first_ 4 a click in column 3 goes to index 6. A click
    // behind the text ends up at its end through the clamp in moveCursor().
    moveCursor(first_ + std::max(x - 1, 0), false);
    keepCursorVisible();
    event.clear();
    return;
  }
  if (event.type != Event::Type::kKey || !focused()) return;
  const int k = event.key;
  switch (k) {
    case key::kLeft:
      moveCursor(cursor_ - 1, false);
      break;
    case key::kRight:
      moveCursor(cursor_ + 1, false);
      break;
    case key::kHome:
      moveCursor(0, false);
      break;
    case key::kEnd:
      moveCursor(static_cast<int>(text_.size()), false);
      break;
    case key::kShiftLeft:
      moveCursor(cursor_ - 1, true);
      break;
    case key::kShiftRight:
      moveCursor(cursor_ + 1, true);
      break;
    case key::kShiftHome:
      moveCursor(0, true);
      break;
    case key::kShiftEnd:
      moveCursor(static_cast<int>(text_.size()), true);
      break;
    case key::kInsert:
      insert_ = !insert_;
      break;
    case key::kBackspace:
      if (selEnd_ > selStart_) {
        deleteSelection();
      } else if (cursor_ > 0) {
        text_.erase(static_cast<std::size_t>(cursor_ - 1), 1);
        --cursor_;
      }
      break;
    case key::kDelete:
      if (selEnd_ > selStart_) {
        deleteSelection();
      } else if (cursor_ < static_cast<int>(text_.size())) {
        text_.erase(static_cast<std::size_t>(cursor_), 1);
      }
      break;
    default:
      // Returning here leaves the event uncleared, so a key this line does not use stays available
      // to other views.
      if (!key::isPrintable(k)) return;
      // Deleting first makes typing replace the selection and frees room before the capacity test.
      deleteSelection();
      // Overwrite mode has nothing to replace at the end of the text, so it inserts there. A full
      // line still uses up the key.
      if (insert_ || cursor_ >= static_cast<int>(text_.size())) {
        if (static_cast<int>(text_.size()) >= maxLength_) break;
        text_.insert(static_cast<std::size_t>(cursor_), 1, static_cast<char>(k));
      } else {
        text_[static_cast<std::size_t>(cursor_)] = static_cast<char>(k);
      }
      ++cursor_;
      break;
  }
  keepCursorVisible();
  event.clear();
}

bool InputLine::valid(int command) {
  if (command == cmd::kCancel || validator_ == nullptr) return true;
  const bool ok = validator_->check(text_);
  // Should the check have changed the text, length, cursor and selection are brought back into
  // range before the line is used again.
  if (static_cast<int>(text_.size()) > maxLength_) text_.resize(static_cast<std::size_t>(maxLength_));
  cursor_ = std::min(cursor_, static_cast<int>(text_.size()));
  selStart_ = selEnd_ = 0;
  keepCursorVisible();
  if (ok) return true;
  // Taking the focus comes before the selection is set, because becameCurrent() selects the whole
  // text and would undo the validator's choice.
  focus();
  if (validator_->selectOnRefusal()) {
    selectAll();
  } else {
    selStart_ = selEnd_ = 0;
  }
  if (Application* app = application()) {
    app->bell();
    // A check without words (an empty directory field) keeps the dialog
    // open on its line without an empty error box.
    if (const std::string message = validator_->message(); !message.empty()) app->messageBox(message);
  }
  return false;
}

}  // namespace korva::tui
