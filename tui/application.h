// The application: menu bar on the top line, desktop in between, status
// line on the bottom line, and the modal loop that draws the screen, waits
// for an event and hands it to the modal view until that view ends.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tui/backend.h"
#include "tui/dialog.h"
#include "tui/menu.h"
#include "tui/screen.h"
#include "tui/status_line.h"
#include "tui/view.h"

namespace korva::tui {

// The desktop: the area between menu bar and status line, filled with a
// light shade in application colour 1; dialogs stand on it.
class Desktop : public Group {
 public:
  explicit Desktop(Rect bounds) : Group(bounds) {}
  void draw(Canvas& canvas) override;
};

class Application : public Group {
 public:
  // `colours` is the application palette (63 attributes).
  Application(Backend& backend, std::string colours, std::vector<MenuItem> menus,
              std::vector<StatusItem> statusItems);

  // Runs the main loop until a command ends it (kQuit); returns that command.
  // A stop request (Event::Type::kStop) ends it with kQuit as well.
  int run();
  // Runs a dialog modally on the desktop and returns the command it ended
  // with.  The caller keeps the dialog and reads its controls afterwards.
  // After a stop request every modal view ends with kCancel at once,
  // without an event reaching it.
  int execDialog(Dialog& dialog);
  // Whether a stop request has come: the application and its views are
  // ending, nothing they hold is kept.
  [[nodiscard]] bool stopRequested() const { return stopping_; }
  // An error box with the text and an OK button.
  void messageBox(std::string_view text, std::string_view title = "Error");
  void bell() { backend_.bell(); }
  // Leaves the screen to another program and takes it back.
  void suspend(std::string_view message);
  void resume();
  // Draws the whole tree and shows it.
  void redraw();

  [[nodiscard]] std::string_view palette() const override { return colours_; }
  void handleEvent(Event& event) override;
  // Commands that neither the layer nor a dialog handled.
  virtual void onCommand(int command) {}

  [[nodiscard]] Desktop& desktop() { return *desktop_; }
  [[nodiscard]] MenuBar& menuBar() { return *menuBar_; }
  [[nodiscard]] StatusLine& statusLine() { return *statusLine_; }
  [[nodiscard]] const Screen& screen() const { return screen_; }
  [[nodiscard]] Backend& backend() { return backend_; }
  // The hint of the highlighted menu item; empty while no menu is open.
  [[nodiscard]] std::string hint() const;

 private:
  int execView(View& modal, Group& where);
  void runMenu(int menu, bool open);
  void layout();

  Backend& backend_;
  std::string colours_;
  Screen screen_;
  MenuBar* menuBar_;
  Desktop* desktop_;
  StatusLine* statusLine_;
  std::vector<View*> modal_;
  MenuSession* session_ = nullptr;
  bool stopping_ = false;
};

}  // namespace korva::tui
