// The menu bar on the top line and the drop-down boxes it opens.  A menu
// item either carries a command or a submenu; every item has the hint that
// the status line shows while it is highlighted.
#pragma once

#include <string>
#include <vector>

#include "tui/view.h"

namespace korva::tui {

struct MenuItem {
  std::string name;  // "~F~ile Area Options": the tilde marks the hotkey
  int command = 0;
  std::string hint;
  std::vector<MenuItem> submenu;
};

class MenuBar : public View {
 public:
  MenuBar(Rect bounds, std::vector<MenuItem> menus);

  [[nodiscard]] const std::vector<MenuItem>& menus() const { return menus_; }
  [[nodiscard]] std::vector<MenuItem>& menus() { return menus_; }
  // Left column of menu i on the bar.
  [[nodiscard]] int menuColumn(int index) const;
  [[nodiscard]] int menuAt(int column) const;
  // The highlighted menu while a menu session runs, or -1.
  int highlighted = -1;

  [[nodiscard]] std::string_view palette() const override;
  void draw(Canvas& canvas) override;
  // F10, Alt with a menu's hotkey and a click start a menu session.
  void handleEvent(Event& event) override;

 private:
  std::vector<MenuItem> menus_;
};

// The menu session: runs modally over the whole screen, draws the open
// boxes, and ends with the chosen command (or none).
class MenuSession : public View {
 public:
  MenuSession(Rect bounds, MenuBar& bar, int menu, bool open);

  [[nodiscard]] int chosen() const { return chosen_; }
  // The hint of the highlighted item.
  [[nodiscard]] std::string hint() const;

  [[nodiscard]] std::string_view palette() const override;
  void draw(Canvas& canvas) override;
  void handleEvent(Event& event) override;

 private:
  struct Box {
    const std::vector<MenuItem>* items;
    int selected;
    Rect bounds;  // in screen coordinates
  };
  void openBox();  // opens the item highlighted at the deepest level
  void switchMenu(int index, bool open);
  void choose();  // acts on the highlighted item of the deepest box
  void finish(int command);
  // The steps of handleEvent.
  void click(Point p);
  bool closingKey(int k);   // Esc, F10; true when it was one
  bool sidewaysKey(int k);  // Left, Right; true when it was one
  void switchToMenuOfLetter(int letter);
  void barKey(int k);
  void boxKey(int k);
  [[nodiscard]] Rect boxBounds(const std::vector<MenuItem>& items, Point at) const;

  MenuBar& bar_;
  int menu_;
  std::vector<Box> boxes_;
  int chosen_ = 0;
};

}  // namespace korva::tui
