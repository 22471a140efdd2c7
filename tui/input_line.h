// A one-line text field of a fixed capacity that scrolls when the text is
// wider than the field, with a selection, insert and overwrite modes, and an
// optional validator that is asked only when the dialog is to be accepted.
#pragma once

#include <memory>
#include <string>

#include "tui/validator.h"
#include "tui/view.h"

namespace korva::tui {

class InputLine : public View {
 public:
  InputLine(Rect bounds, int maxLength, std::unique_ptr<Validator> validator = nullptr);

  [[nodiscard]] const std::string& text() const { return text_; }
  // Sets the text (cut to the capacity) and puts the cursor at its end.
  void setText(std::string_view text);
  [[nodiscard]] int maxLength() const { return maxLength_; }
  [[nodiscard]] int cursorPos() const { return cursor_; }
  [[nodiscard]] int firstShown() const { return first_; }
  [[nodiscard]] int selectionStart() const { return selStart_; }
  [[nodiscard]] int selectionEnd() const { return selEnd_; }
  [[nodiscard]] bool insertMode() const { return insert_; }
  void selectAll();

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  [[nodiscard]] bool valid(int command) override;
  [[nodiscard]] std::optional<Point> caret() const override { return Point{cursor_ - first_ + 1, 0}; }
  [[nodiscard]] bool blockCaret() const override { return !insert_; }
  void becameCurrent() override { selectAll(); }

 private:
  void deleteSelection();
  void moveCursor(int to, bool extend);
  void keepCursorVisible();

  int maxLength_;
  std::unique_ptr<Validator> validator_;
  std::string text_;
  int cursor_ = 0;
  int first_ = 0;
  int selStart_ = 0;
  int selEnd_ = 0;
  int anchor_ = 0;
  bool insert_ = true;
};

}  // namespace korva::tui
