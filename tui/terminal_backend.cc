#include "tui/terminal_backend.h"

#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/host_console.h"
#include "platform/host_system.h"

namespace korva::tui {

namespace {

WINDOW* pad(void* p) { return static_cast<WINDOW*>(p); }

int translateKey(int ch) {
  switch (ch) {
    case '\n':
    case '\r':
    case KEY_ENTER:
      return key::kEnter;
    case '\t':
      return key::kTab;
    case KEY_BTAB:
      return key::kShiftTab;
    case KEY_BACKSPACE:
    case 127:
    case 8:
      return key::kBackspace;
    case KEY_DC:
      return key::kDelete;
    case KEY_IC:
      return key::kInsert;
    case KEY_HOME:
      return key::kHome;
    case KEY_END:
      return key::kEnd;
    case KEY_LEFT:
      return key::kLeft;
    case KEY_RIGHT:
      return key::kRight;
    case KEY_UP:
      return key::kUp;
    case KEY_DOWN:
      return key::kDown;
    case KEY_PPAGE:
      return key::kPageUp;
    case KEY_NPAGE:
      return key::kPageDown;
    case KEY_SLEFT:
      return key::kShiftLeft;
    case KEY_SRIGHT:
      return key::kShiftRight;
    case KEY_SHOME:
      return key::kShiftHome;
    case KEY_SEND:
      return key::kShiftEnd;
    default:
      break;
  }
  if (ch == KEY_F(10)) return key::kF10;
  if (ch >= 0x20 && ch < 0x7F) return ch;
  return 0;
}

}  // namespace

TerminalBackend::TerminalBackend() {
  std::setlocale(LC_ALL, "");
  start();
}

TerminalBackend::~TerminalBackend() { stop(); }

void TerminalBackend::start() {
  initscr();
  raw();
  noecho();
  nonl();
  set_escdelay(25);
  refresh();
  // Keys are read from a pad: reading from it never makes ncurses redraw,
  // so the cells written by present() stay as they are.
  WINDOW* p = newpad(1, 1);
  keypad(p, TRUE);
  input_ = p;
  mousemask(BUTTON1_PRESSED | BUTTON1_DOUBLE_CLICKED | BUTTON2_PRESSED | BUTTON3_PRESSED, nullptr);
  mouseinterval(200);
  active_ = true;
  shown_.clear();
  write("\x1b[?25l\x1b[2J");
}

void TerminalBackend::stop() {
  if (!active_) return;
  write("\x1b[0m\x1b[0 q\x1b[?25h");
  if (input_ != nullptr) delwin(pad(input_));
  input_ = nullptr;
  endwin();
  active_ = false;
}

void TerminalBackend::write(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

Point TerminalBackend::size() const { return {COLS > 0 ? COLS : 80, LINES > 0 ? LINES : 25}; }

void TerminalBackend::present(const Screen& screen) {
  const int w = screen.width();
  const int h = screen.height();
  const bool full = w != shownWidth_ || h != shownHeight_ || shown_.size() != static_cast<std::size_t>(w * h);
  if (full) {
    shown_.assign(static_cast<std::size_t>(w * h), Cell{0, 0});
    shownWidth_ = w;
    shownHeight_ = h;
  }
  std::string out = "\x1b[?25l";
  int lastAttr = -1;
  for (int y = 0; y < h; ++y) {
    int x = 0;
    while (x < w) {
      Cell& old = shown_[static_cast<std::size_t>(y * w + x)];
      const Cell& now = screen.at(x, y);
      if (old == now) {
        ++x;
        continue;
      }
      out += "\x1b[" + std::to_string(y + 1) + ';' + std::to_string(x + 1) + 'H';
      while (x < w && !(shown_[static_cast<std::size_t>(y * w + x)] == screen.at(x, y))) {
        const Cell& c = screen.at(x, y);
        if (c.attr != lastAttr) {
          out += platform::ansiColour(c.attr);  // bit 7 blinks, as on the console
          lastAttr = c.attr;
        }
        platform::cp437::appendUtf8(out, platform::cp437::toUnicode(c.ch));
        shown_[static_cast<std::size_t>(y * w + x)] = c;
        ++x;
      }
    }
  }
  if (screen.cursor.x >= 0) {
    out += "\x1b[" + std::to_string(screen.cursor.y + 1) + ';' + std::to_string(screen.cursor.x + 1) +
           "H\x1b[?25h";
    out += screen.blockCursor ? "\x1b[2 q" : "\x1b[4 q";
  }
  write(out);
}

bool TerminalBackend::stopAsked() const {
  const int stop = platform::stopWakeDescriptor();
  if (stop < 0) return false;
  pollfd p{stop, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

int TerminalBackend::waitForKey() {
  // Keys that ncurses has read already are taken first: a poll of the
  // terminal no longer sees them.
  wtimeout(pad(input_), 0);
  const int ready = wgetch(pad(input_));
  wtimeout(pad(input_), -1);
  if (ready != ERR) return ready;
  // Then the keyboard is waited for beside the stop signal, whose request
  // ends the wait whenever it comes (before the wait or during it).
  const int stop = platform::stopWakeDescriptor();
  pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {stop, POLLIN, 0}};
  const int rc = ::poll(waits, stop >= 0 ? 2 : 1, -1);
  if (rc <= 0) return kNoKey;  // a signal (a resize) cut the wait short
  if (stop >= 0 && waits[1].revents != 0) return kStopKey;
  return wgetch(pad(input_));
}

Event TerminalBackend::nextEvent() {
  int failures = 0;
  for (;;) {
    if (stopAsked()) return Event::stopRequest();
    if (lost_) {
      // The terminal has gone (its line hung up, its input ended): every
      // open view is left with Esc, which never accepts anything, and the
      // application with a quit, which keeps the configuration file as it
      // is.  Nothing waits for keys that cannot come.
      escapeNext_ = !escapeNext_;
      return escapeNext_ ? Event::keyPress(key::kEscape) : Event::commandEvent(cmd::kQuit);
    }
    const int ch = waitForKey();
    if (ch == kStopKey) return Event::stopRequest();
    if (ch == kNoKey) continue;
    if (ch == ERR) {
      // A read of a ready terminal fails only when interrupted; one that
      // keeps failing reads from a terminal that is no longer there.
      if (++failures >= kLostAfterFailures) lost_ = true;
      continue;
    }
    failures = 0;
    if (ch == 27) {
      // Escape followed at once by another key is Alt with that key.
      wtimeout(pad(input_), 30);
      const int next = wgetch(pad(input_));
      wtimeout(pad(input_), -1);
      if (next == ERR) return Event::keyPress(key::kEscape);
      if (next >= 'a' && next <= 'z') return Event::keyPress(key::alt(static_cast<char>(next)));
      if ((next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9'))
        return Event::keyPress(key::kAlt | next);
      continue;
    }
    if (ch == KEY_RESIZE) {
      shown_.clear();
      return Event{};
    }
    if (ch == KEY_MOUSE) {
      MEVENT m;
      if (getmouse(&m) != OK) continue;
      std::uint8_t buttons = 0;
      if (m.bstate & (BUTTON1_PRESSED | BUTTON1_DOUBLE_CLICKED)) buttons |= 1;
      if (m.bstate & BUTTON2_PRESSED) buttons |= 4;
      if (m.bstate & BUTTON3_PRESSED) buttons |= 2;
      if (buttons == 0) continue;
      return Event::mouse({m.x, m.y}, buttons, (m.bstate & BUTTON1_DOUBLE_CLICKED) != 0);
    }
    if (ch == KEY_F(10)) return Event::keyPress(key::kF10);
    if (ch >= 0xC0 && ch <= 0xF7) {
      // A character typed in UTF-8 arrives byte by byte; the editor works in
      // CP437, so it is taken when CP437 has it.
      std::string utf8(1, static_cast<char>(ch));
      const std::size_t length = ch >= 0xF0 ? 4 : ch >= 0xE0 ? 3 : 2;
      wtimeout(pad(input_), 30);
      while (utf8.size() < length) {
        const int next = wgetch(pad(input_));
        if (next == ERR || (next & 0xC0) != 0x80) break;
        utf8.push_back(static_cast<char>(next));
      }
      wtimeout(pad(input_), -1);
      const std::string cp437 = platform::cp437::fromUtf8(utf8);
      if (cp437.size() == 1 && cp437 != "?" && key::isPrintable(static_cast<unsigned char>(cp437[0])))
        return Event::keyPress(static_cast<unsigned char>(cp437[0]));
      continue;
    }
    if (const int k = translateKey(ch); k != 0) return Event::keyPress(k);
  }
}

void TerminalBackend::bell() { write("\a"); }

void TerminalBackend::suspend(std::string_view message) {
  write("\x1b[0m\x1b[2J\x1b[H");
  stop();
  write(std::string(message) + "\n");
}

void TerminalBackend::resume() { start(); }

}  // namespace korva::tui
