// Dialogs: a modal window with a frame (title, close box) whose controls are
// its children.  Enter presses the default button, Esc and the close box end
// it as cancelled; any other ending command first asks every control, from
// the last to the first, whether it is valid.
#pragma once

#include <string>

#include "tui/view.h"

namespace korva::tui {

class Frame : public View {
 public:
  explicit Frame(Rect bounds) : View(bounds) {}
  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
};

class Dialog : public Group {
 public:
  Dialog(Rect bounds, std::string title);

  [[nodiscard]] const std::string& title() const { return title_; }
  [[nodiscard]] std::string_view palette() const override;
  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;

 private:
  std::string title_;
};

}  // namespace korva::tui
