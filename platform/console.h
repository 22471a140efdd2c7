// The text console: an 80x25 shadow screen of CP437 character and attribute
// cells that every operation updates.  On a terminal it is shown with ANSI
// sequences (CP437 as UTF-8); otherwise output is plain lines without escape
// sequences or in-place counters.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace korva::platform {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
};

class Console {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  virtual ~Console() = default;

  // Writes CP437 text at the cursor, without a line end.
  virtual void write(std::string_view cp437) = 0;
  // Ends the current line (CR LF semantics).
  virtual void newLine() = 0;
  virtual void setColour(std::uint8_t attribute) = 0;
  [[nodiscard]] virtual std::uint8_t colour() const = 0;
  virtual void clear() = 0;
  // 1-based column and row, as the screen operations of the system use them.
  virtual void moveCursor(int column, int row) = 0;
  [[nodiscard]] virtual int cursorColumn() const = 0;
  [[nodiscard]] virtual int cursorRow() const = 0;
  virtual void showCursor(bool visible) = 0;

  // Waits for one key when standard input is a terminal; returns at once
  // (nothing) otherwise.
  virtual std::optional<int> readKey() = 0;
  [[nodiscard]] virtual bool isTerminal() const = 0;

  // The shadow screen, row-major, kColumns * kRows cells.
  [[nodiscard]] virtual std::span<const Cell> cells() const = 0;
  // Replaces the whole screen (restoring it after an outside program).
  virtual void restoreCells(std::span<const Cell> cells) = 0;

  // While set, the lines written are error or usage messages: the host
  // sends them to standard error (on a terminal they are shown on the
  // screen too, and copied to standard error when that is redirected).
  // Progress and reports stay on standard output.
  virtual void setErrorOutput(bool on) = 0;
  [[nodiscard]] virtual bool errorOutput() const = 0;
};

// Marks the lines written during its life as error or usage messages.
class ErrorLines {
 public:
  explicit ErrorLines(Console& console) : console_(console), before_(console.errorOutput()) {
    console_.setErrorOutput(true);
  }
  ~ErrorLines() { console_.setErrorOutput(before_); }
  ErrorLines(const ErrorLines&) = delete;
  ErrorLines& operator=(const ErrorLines&) = delete;

 private:
  Console& console_;
  bool before_;
};

}  // namespace korva::platform
