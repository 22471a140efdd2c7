// The console of the host process.
//
// On a terminal (standard output is a tty and TERM is not "dumb") every
// change of the shadow screen is shown with ANSI colour and cursor
// sequences, CP437 translated to UTF-8.  Cursor moves are relative to where
// the cursor stands, so the output fits terminals of any height; clearing
// and restoring the screen address its top 25 rows.
//
// Otherwise (cron, a pipe, a file) output is plain UTF-8 lines: a line is
// printed when it ends, with its final text, so that counters updated in
// place show only their last value and no escape sequence is ever written.
// A line longer than the screen is printed whole, never broken at column
// 80.
//
// Lines written while errorOutput() is set go to standard error instead
// of standard output; on a terminal they are shown on the screen and, when
// standard error is not a terminal, copied to it as plain lines.
#pragma once

#include <string>

#include "platform/shadow_console.h"

namespace korva::platform {

class HostConsole final : public ShadowConsole {
 public:
  enum class Mode { kDetect, kTerminal, kPlain };
  explicit HostConsole(int outputFd = 1, int inputFd = 0, Mode mode = Mode::kDetect, int errorFd = 2);
  ~HostConsole() override;
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  // One key when standard input is a terminal (waits for it); nothing at
  // once otherwise.  Keys that send escape sequences return 27.  A request
  // to stop the program (stopWakeDescriptor) ends the wait with nothing.
  std::optional<int> readKey() override;
  [[nodiscard]] bool isTerminal() const override { return terminal_; }

 protected:
  void onPut(std::uint8_t ch, std::uint8_t attribute) override;
  void onLineEnd(int row, bool wrapped) override;
  void onCarriageReturn() override;
  void onBackspace() override;
  void onClear() override;
  void onMove(int fromColumn, int fromRow, int toColumn, int toRow) override;
  void onShowCursor(bool visible) override;
  void onRestore() override;
  void onFlush() override;

 private:
  void setTerminalColour(std::uint8_t attribute);
  void send();
  void sendError(const std::string& text);

  int out_;
  int in_;
  int err_;
  bool terminal_;
  bool copyErrors_;       // on a terminal: standard error is redirected
  std::string errorRow_;  // a wrapped error line, waiting for its end
  int shownAttr_ = -1;    // attribute the terminal is set to; -1 unknown
  std::string buffer_;
};

// The SGR sequence of a PC text attribute: foreground in bits 0-3,
// background in bits 4-6, blink in bit 7.
[[nodiscard]] std::string ansiColour(std::uint8_t attribute);

}  // namespace korva::platform
