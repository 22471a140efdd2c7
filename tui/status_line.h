// The status line on the bottom line: key items (a hidden one has no text)
// that turn their key or a click into a command, and the hint of whatever
// menu item is highlighted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tui/view.h"

namespace korva::tui {

struct StatusItem {
  std::string text;  // "~Alt-Z~ DOS Shell"; empty for a hidden key
  int key = 0;
  int command = 0;
};

class StatusLine : public View {
 public:
  StatusLine(Rect bounds, std::vector<StatusItem> items);

  // Where the hint comes from (the application's menu session).
  std::function<std::string()> hint;

  [[nodiscard]] std::string_view palette() const override;
  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;

 private:
  std::vector<StatusItem> items_;
};

}  // namespace korva::tui
