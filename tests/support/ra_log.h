// Writing RemoteAccess's activity log of a generated board with the lines a
// test chooses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/board.h"
#include "support/file_bytes.h"

namespace korva::test {

// Replaces RA.LOG with the lines, each followed by `lineEnd`.
inline void writeRaLog(const Board& board, const std::vector<std::string>& lines,
                       std::string_view lineEnd = "\r\n") {
  std::string text;
  for (const auto& l : lines) text += l + std::string(lineEnd);
  writeFileText(board.host(board.generated().raLog), text);
}

}  // namespace korva::test
