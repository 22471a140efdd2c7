/*
 * Feeds tests scripted keys and records each ended line by copying its text and colours out of the
 * shadow screen, so later output to that row leaves the transcript unchanged.
 */
#include "platform/memory_console.h"

namespace korva::platform {

std::optional<int> MemoryConsole::readKey() {
  if (keys_.empty()) return std::nullopt;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

std::vector<std::string> MemoryConsole::lines() const {
  std::vector<std::string> out;
  out.reserve(transcript_.size());
  for (const auto& line : transcript_) out.push_back(line.text);
  return out;
}

std::vector<std::string> MemoryConsole::errorLines() const {
  std::vector<std::string> out;
  for (const auto& line : transcript_)
    if (line.error) out.push_back(line.text);
  return out;
}

std::string MemoryConsole::pendingLine() const { return rowPending() ? rowText(cursorRow()) : std::string(); }

void MemoryConsole::onLineEnd(int row, bool) {
  Line line;
  // rowText counts rows from 1 while cells() is indexed from 0, hence the added one here and not
  // below.
  line.text = rowText(row + 1);
  line.error = errorOutput();
  auto all = cells();
  for (std::size_t i = 0; i < line.text.size(); ++i)
    line.colours.push_back(all[static_cast<std::size_t>(row) * kColumns + i].attr);
  transcript_.push_back(std::move(line));
}

}  // namespace korva::platform
