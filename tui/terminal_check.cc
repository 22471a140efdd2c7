// Kept apart from the back-end: term.h defines many short macros, so it is
// included after every header of the layer.
#include "tui/terminal_backend.h"
// (the order matters)
#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

namespace korva::tui {

bool terminalAvailable() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  char capability[] = "cup";
  const char* cursorAddress = tigetstr(capability);
  const bool usable = cursorAddress != nullptr && cursorAddress != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  return usable;
}

std::optional<Point> terminalSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return std::nullopt;
  return Point{size.ws_col, size.ws_row};
}

}  // namespace korva::tui
