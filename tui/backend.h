// Where the screen goes and where events come from.  The application owns no
// terminal itself: a back-end is handed to it, the terminal one in the
// program, the headless one in tests.
#pragma once

#include <string_view>

#include "tui/event.h"
#include "tui/screen.h"

namespace korva::tui {

class Backend {
 public:
  virtual ~Backend() = default;
  [[nodiscard]] virtual Point size() const = 0;
  // Shows the screen as drawn (characters, attributes, cursor).
  virtual void present(const Screen& screen) = 0;
  // Waits for the next key or mouse press.
  virtual Event nextEvent() = 0;
  virtual void bell() = 0;
  // Gives the terminal back (for a shell) and writes `message` on it in
  // plain text; resume takes it again.  The next present redraws everything.
  virtual void suspend(std::string_view message) = 0;
  virtual void resume() = 0;
};

}  // namespace korva::tui
