#include "platform/host_console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/host_system.h"

namespace korva::platform {
namespace {

// PC colour order (blue, green, cyan, red, ...) to ANSI order (red, green,
// yellow, blue, ...).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool terminalWanted(int fd) {
  if (::isatty(fd) != 1) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

std::string ansiColour(std::uint8_t attribute) {
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x07;
  std::string s = "\x1b[0;";
  if (attribute & 0x80) s += "5;";
  s += std::to_string((fg & 8 ? 90 : 30) + kPcToAnsi[fg & 7]);
  s += ";";
  s += std::to_string(40 + kPcToAnsi[bg]);
  s += "m";
  return s;
}

HostConsole::HostConsole(int outputFd, int inputFd, Mode mode, int errorFd)
    : out_(outputFd),
      in_(inputFd),
      err_(errorFd),
      terminal_(mode == Mode::kTerminal || (mode == Mode::kDetect && terminalWanted(outputFd))),
      copyErrors_(terminal_ && ::isatty(errorFd) != 1) {}

HostConsole::~HostConsole() {
  if (terminal_) {
    buffer_ += "\x1b[0m";
    if (!cursorVisible()) buffer_ += "\x1b[?25h";
  } else if (rowPending()) {
    // The last line was left open: print what it holds.
    if (errorOutput()) {
      send();
      sendError(errorRow_ + cp437::toUtf8(rowText(cursorRow())) + "\n");
    } else {
      buffer_ += cp437::toUtf8(rowText(cursorRow())) + "\n";
    }
  }
  send();
}

void HostConsole::setTerminalColour(std::uint8_t attribute) {
  if (shownAttr_ == attribute) return;
  buffer_ += ansiColour(attribute);
  shownAttr_ = attribute;
}

void HostConsole::onPut(std::uint8_t ch, std::uint8_t attribute) {
  if (!terminal_) return;
  setTerminalColour(attribute);
  cp437::appendUtf8(buffer_, cp437::toUnicode(ch, cp437::Table::kDisplay));
}

void HostConsole::onLineEnd(int row, bool wrapped) {
  // A row filled to column 80 goes on in the next one: without a terminal
  // it is printed whole, blanks included, and the line ends only where the
  // text ends it.
  const std::string text = cp437::toUtf8(wrapped ? wholeRowText(row + 1) : rowText(row + 1));
  if (!errorOutput() && !errorRow_.empty()) {
    // An error message that was left open in the middle of a long line.
    send();
    sendError(errorRow_ + "\n");
    errorRow_.clear();
  }
  if (terminal_) {
    // After column 80 the shadow cursor is already on the next line; say so
    // explicitly, as terminals differ in when they wrap.
    buffer_ += "\r\n";
    if (copyErrors_ && errorOutput()) {
      errorRow_ += text;
      if (!wrapped) {
        send();
        sendError(errorRow_ + "\n");
        errorRow_.clear();
      }
    }
    return;
  }
  if (errorOutput()) {
    // Standard output first, so that the two streams read in order when
    // they end in one file.
    errorRow_ += text;
    if (!wrapped) {
      send();
      sendError(errorRow_ + "\n");
      errorRow_.clear();
    }
    return;
  }
  buffer_ += text;
  if (!wrapped) buffer_ += "\n";
}

void HostConsole::onCarriageReturn() {
  if (terminal_) buffer_ += "\r";
}

void HostConsole::onBackspace() {
  if (terminal_) buffer_ += "\b";
}

void HostConsole::onClear() {
  if (!terminal_) return;
  setTerminalColour(colour());
  buffer_ += "\x1b[H\x1b[2J";
}

void HostConsole::onMove(int fromColumn, int fromRow, int toColumn, int toRow) {
  if (!terminal_) return;
  if (toRow < fromRow) buffer_ += "\x1b[" + std::to_string(fromRow - toRow) + "A";
  if (toRow > fromRow) buffer_ += "\x1b[" + std::to_string(toRow - fromRow) + "B";
  if (toColumn != fromColumn || toRow != fromRow) buffer_ += "\x1b[" + std::to_string(toColumn + 1) + "G";
}

void HostConsole::onShowCursor(bool visible) {
  if (terminal_) buffer_ += visible ? "\x1b[?25h" : "\x1b[?25l";
}

void HostConsole::onRestore() {
  if (!terminal_) return;
  auto all = cells();
  for (int row = 0; row < kRows; ++row) {
    buffer_ += "\x1b[" + std::to_string(row + 1) + ";1H";
    for (int col = 0; col < kColumns; ++col) {
      const Cell& cell = all[static_cast<std::size_t>(row * kColumns + col)];
      setTerminalColour(cell.attr);
      cp437::appendUtf8(buffer_, cp437::toUnicode(cell.ch, cp437::Table::kDisplay));
    }
  }
  // The shadow cursor is where it was; put the terminal's there too.
  setTerminalColour(colour());
  buffer_ += "\x1b[" + std::to_string(cursorRow()) + ";" + std::to_string(cursorColumn()) + "H";
}

void HostConsole::onFlush() { send(); }

void HostConsole::send() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(out_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a closed or full output loses screen text, never the run
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void HostConsole::sendError(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(err_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

std::optional<int> HostConsole::readKey() {
  send();
  if (::isatty(in_) != 1) return std::nullopt;
  termios saved{};
  if (::tcgetattr(in_, &saved) != 0) return std::nullopt;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(in_, TCSANOW, &raw);
  unsigned char key = 0;
  ssize_t n = -1;
  for (;;) {
    // A request to stop the program ends the wait: no key is read then.
    const int stop = stopWakeDescriptor();
    pollfd waits[2] = {{in_, POLLIN, 0}, {stop, POLLIN, 0}};
    if (::poll(waits, stop >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (stop >= 0 && waits[1].revents != 0) break;
    n = ::read(in_, &key, 1);
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  if (n == 1 && key == 0x1B) {
    // Drain the rest of an escape sequence (arrow and function keys).
    pollfd p{in_, POLLIN, 0};
    unsigned char rest[16];
    while (::poll(&p, 1, 20) == 1 && ::read(in_, rest, sizeof rest) > 0) {
    }
  }
  ::tcsetattr(in_, TCSANOW, &saved);
  if (n != 1) return std::nullopt;
  return static_cast<int>(key);
}

}  // namespace korva::platform
