// A one-column list of texts with a focused item and a vertical scroll bar.
// Space or a double click on an item turns the event into the command
// cmd::kListItemChosen for the owner.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tui/view.h"

namespace korva::tui {

class ScrollBar : public View {
 public:
  explicit ScrollBar(Rect bounds);
  void setRange(int value, int maximum, int pageStep);
  [[nodiscard]] int value() const { return value_; }
  [[nodiscard]] int maximum() const { return max_; }
  // Called with the requested change of the value (arrows, page area, keys).
  std::function<void(int delta)> onScroll;

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;

 private:
  int value_ = 0;
  int max_ = 0;
  int page_ = 1;
};

class ListBox : public View {
 public:
  ListBox(Rect bounds, ScrollBar* scrollBar);

  // Replaces the items; the focused index is kept when it still exists.
  void setItems(std::vector<std::string> items);
  [[nodiscard]] const std::vector<std::string>& items() const { return items_; }
  [[nodiscard]] int focusedItem() const { return focused_; }
  [[nodiscard]] int topItem() const { return top_; }
  void focusItem(int index);

  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;
  [[nodiscard]] std::optional<Point> caret() const override { return Point{1, focused_ - top_}; }

 private:
  void updateBar();
  std::vector<std::string> items_;
  ScrollBar* bar_;
  int focused_ = 0;
  int top_ = 0;
};

}  // namespace korva::tui
