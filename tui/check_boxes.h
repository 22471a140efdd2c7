// A column of check boxes, one item per line, whose states form one 16-bit
// word (bit j for item j).  Space, a click or an item's hotkey toggles it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tui/view.h"

namespace korva::tui {

class CheckBoxes : public View {
 public:
  CheckBoxes(Rect bounds, std::vector<std::string> items);

  [[nodiscard]] std::uint16_t value() const { return value_; }
  void setValue(std::uint16_t value) { value_ = value; }
  [[nodiscard]] bool checked(int item) const { return (value_ >> item) & 1U; }
  [[nodiscard]] int selectedItem() const { return selected_; }

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  [[nodiscard]] std::optional<Point> caret() const override { return Point{2, selected_}; }

 private:
  void toggle(int item);
  std::vector<std::string> items_;
  std::vector<char> hotkeys_;
  std::uint16_t value_ = 0;
  int selected_ = 0;
};

}  // namespace korva::tui
