// The configuration as text from the command line, without a terminal:
//
//   korvacfg --export CONFIG            the whole configuration as text
//   korvacfg --import TEXT CONFIG       CONFIG from TEXT ("-": standard input)
//   korvacfg --get CONFIG name...       the values, one a line
//   korvacfg --set CONFIG name=value... exactly those fields
//
// Every change is checked in full before anything is written; the file is
// then replaced whole (written beside it, flushed, renamed), so that a korva
// run at the same time reads either the old file or the new one, as with
// the editor's save.  A refusal writes nothing and ends with kTextRefused.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"

namespace korva::editor {

inline constexpr int kTextRefused = 2;

struct TextStreams {
  std::istream& in;   // a TEXT of "-"
  std::ostream& out;  // the text, the values
  std::ostream& err;  // refusals
};

// Runs the option that `args` begins with and returns the exit code, or
// nothing when `args` does not begin with one of the four (the editor then
// starts).  An unexpected I/O failure ends with its error number as the
// exit code, reported on `err`.
[[nodiscard]] std::optional<int> runConfigTextCommand(platform::Platform& host,
                                                      std::span<const std::string> args,
                                                      const TextStreams& streams);

}  // namespace korva::editor
