/*
 * Keeps two views of the same output: a log of writes and lines, and a grid of screen cells with a
 * cursor. Each write feeds both, but wrapping and scrolling touch only the grid, so a line wider
 * than the screen stays one entry in lines().
 */
#include "support/recording_console.h"

namespace korva::test {

void RecordingConsole::write(std::string_view cp437) {
  writes_.push_back({colour_, std::string(cp437)});
  // Empty writes are logged in writes_ but add no piece. The constructor and newLine keep pieces_
  // non-empty, which back() needs.
  if (!cp437.empty()) pieces_.back().push_back(writes_.back());
  current_ += cp437;
  for (char c : cp437) putCell(static_cast<std::uint8_t>(c));
}

void RecordingConsole::newLine() {
  // The flag is read when the line ends, not when its text was written.
  if (errorOutput_) errorLines_.push_back(current_);
  lines_.push_back(current_);
  pieces_.emplace_back();
  current_.clear();
  column_ = 1;
  if (++row_ > kRows) {
    scroll();
    row_ = kRows;
  }
}

void RecordingConsole::clear() {
  // Ends an open line first, so its text is not joined to what follows the clear.
  if (!current_.empty()) newLine();
  ++clears_;
  cells_.assign(kColumns * kRows, platform::Cell{' ', colour_});
  column_ = row_ = 1;
}

std::vector<std::string> RecordingConsole::lines() const {
  auto all = lines_;
  if (!current_.empty()) all.push_back(current_);
  return all;
}

std::optional<std::uint8_t> RecordingConsole::colourOf(std::string_view text) const {
  for (const auto& w : writes_)
    if (w.text.find(text) != std::string::npos) return w.colour;
  return std::nullopt;
}

void RecordingConsole::putCell(std::uint8_t c) {
  if (row_ >= 1 && row_ <= kRows && column_ >= 1 && column_ <= kColumns)
    cells_[(row_ - 1) * kColumns + (column_ - 1)] = {c, colour_};
  // The cursor wraps as soon as column 80 is filled, so a newLine after exactly 80 characters
  // moves down a second row.
  if (++column_ > kColumns) {
    column_ = 1;
    if (++row_ > kRows) {
      scroll();
      row_ = kRows;
    }
  }
}

void RecordingConsole::scroll() {
  cells_.erase(cells_.begin(), cells_.begin() + kColumns);
  cells_.resize(kColumns * kRows, platform::Cell{' ', colour_});
}

}  // namespace korva::test
