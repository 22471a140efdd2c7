/*
 * Sends text to the stream as UTF-8 and mirrors it, one CP437 byte per cell, in an 80x25 shadow
 * screen. Colour, cursor and clearing update the shadow state in either mode but reach the stream
 * only on a terminal.
 */
#include "korvaupg/stream_console.h"

#include <algorithm>
#include <string>

#include "platform/cp437.h"

namespace korva::upgrade {
namespace {

// ANSI colour numbers of the eight base colours in PC attribute order.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

StreamConsole::StreamConsole(std::FILE* out, bool terminal)
    : out_(out), terminal_(terminal), cells_(static_cast<std::size_t>(kColumns * kRows)) {}

StreamConsole::~StreamConsole() {
  if (terminal_) std::fputs("\x1b[0m", out_);
  std::fflush(out_);
}

void StreamConsole::write(std::string_view cp437) {
  const std::string text = platform::cp437::toUtf8(cp437);
  std::fwrite(text.data(), 1, text.size(), out_);
  for (const char ch : cp437) {
    // The wrap is deferred: after 80 characters column_ is 81, and a newLine that follows moves
    // down one row, not two.
    if (column_ > kColumns) newLineInShadow();
    cells_[static_cast<std::size_t>((row_ - 1) * kColumns + (column_ - 1))] =
        platform::Cell{static_cast<std::uint8_t>(ch), attribute_};
    ++column_;
  }
}

void StreamConsole::newLineInShadow() {
  column_ = 1;
  if (row_ < kRows) {
    ++row_;
    return;
  }
  // On the last row the screen scrolls: rows 2 to 25 move up and row_ stays 25. The forward move
  // is valid because the target lies before the source.
  std::move(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), platform::Cell{' ', attribute_});
}

void StreamConsole::newLine() {
  std::fputs("\n", out_);
  newLineInShadow();
}

void StreamConsole::setColour(std::uint8_t attribute) {
  attribute_ = attribute;
  if (!terminal_) return;
  // Attribute 0x0C has base colour 4, ANSI 1, and the bright bit, giving "0;1;31". The leading 0
  // clears an earlier bright; background bits are not sent.
  const int foreground = kAnsiOfPc[attribute & 7];
  const bool bright = (attribute & 8) != 0;
  std::fprintf(out_, "\x1b[0;%s%dm", bright ? "1;" : "", 30 + foreground);
}

void StreamConsole::clear() {
  std::fill(cells_.begin(), cells_.end(), platform::Cell{' ', attribute_});
  column_ = 1;
  row_ = 1;
  // Lines already written stay in a log; only a terminal is cleared.
  if (terminal_) std::fputs("\x1b[2J\x1b[H", out_);
}

void StreamConsole::moveCursor(int column, int row) {
  column_ = std::clamp(column, 1, kColumns);
  row_ = std::clamp(row, 1, kRows);
  if (terminal_) std::fprintf(out_, "\x1b[%d;%dH", row_, column_);
}

void StreamConsole::restoreCells(std::span<const platform::Cell> cells) {
  // A shorter span leaves the remaining cells as they were; a longer one is cut.
  std::copy_n(cells.begin(), std::min(cells.size(), cells_.size()), cells_.begin());
}

}  // namespace korva::upgrade
