// The simple controls of a dialog: static text, labels and buttons.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "tui/view.h"

namespace korva::tui {

// The mark at the start of a StaticText line that centres it.
inline constexpr char kCentreMark = '\x03';

// The lines joined for a StaticText, each one that holds text centred ("" is
// an empty line).  Building the text from the mark as a character keeps a
// line that starts with a hex digit whole, as "\x03Configuration" would not.
[[nodiscard]] std::string centredLines(std::initializer_list<std::string_view> lines);

// Lines of text; a line that begins with kCentreMark is centred in the view.
class StaticText : public View {
 public:
  StaticText(Rect bounds, std::string text) : View(bounds), text_(std::move(text)) {}
  void draw(Canvas& canvas) override;

 private:
  std::string text_;
};

// A caption for another control: its hotkey (Alt with the letter, or the
// letter alone when the focused control does not take it) and a click move
// the focus to the linked control, and it lights up while that one has it.
class Label : public View {
 public:
  Label(Rect bounds, std::string text, View* link);
  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;

 private:
  std::string text_;
  View* link_;
  char hotkey_;
};

class Button : public View {
 public:
  Button(Rect bounds, std::string title, int command, bool isDefault);
  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;

  [[nodiscard]] bool isDefault() const { return default_; }
  [[nodiscard]] int command() const { return command_; }
  [[nodiscard]] const std::string& title() const { return title_; }

 private:
  std::string title_;
  int command_;
  bool default_;
  char hotkey_;
};

// True when `event` is the key of hotkey `hot` for a control of `group`: Alt
// with the letter always, the letter alone only after the focused control
// let it pass.
[[nodiscard]] bool isHotkey(const Event& event, char hot, const Group* group);

}  // namespace korva::tui
