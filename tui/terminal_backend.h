// The terminal back-end: ncurses reads the keyboard and the mouse (keypad
// codes, Alt as an Escape prefix, F10, left button presses and double
// clicks) and reports the process's stop signal (a termination request,
// the terminal hung up) as Event::Type::kStop, waking a wait for a key at
// once; the screen is written as UTF-8 with colour sequences, each CP437
// cell shown by its Unicode glyph, and only cells that changed are sent.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tui/backend.h"

namespace korva::tui {

class TerminalBackend : public Backend {
 public:
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  [[nodiscard]] Point size() const override;
  void present(const Screen& screen) override;
  Event nextEvent() override;
  void bell() override;
  void suspend(std::string_view message) override;
  void resume() override;

 private:
  void start();
  void stop();
  void write(const std::string& bytes);
  // The next key from ncurses, kStopKey when a stop has been asked, kNoKey
  // when a signal ended the wait; ERR when the terminal's read failed.
  int waitForKey();
  [[nodiscard]] bool stopAsked() const;
  static constexpr int kStopKey = -2;
  static constexpr int kNoKey = -3;

  bool active_ = false;
  std::vector<Cell> shown_;  // what the terminal shows, for sending only changes
  int shownWidth_ = 0;
  int shownHeight_ = 0;
  void* input_ = nullptr;  // the ncurses pad that keys are read from
  static constexpr int kLostAfterFailures = 64;
  bool lost_ = false;  // the terminal's input has ended
  bool escapeNext_ = false;
};

// Whether standard input and output are a terminal that the back-end can
// drive: known to terminfo and able to move the cursor.
[[nodiscard]] bool terminalAvailable();

// The size of the terminal on standard output (columns, lines), or nothing
// when it does not say.
[[nodiscard]] std::optional<Point> terminalSize();

// The smallest screen the editor's layout fits on.
inline constexpr int kEditorColumns = 80;
inline constexpr int kEditorLines = 25;

}  // namespace korva::tui
