// Reading .TIC tickets and the ticket processor's configuration for KILLOLD.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korva::filedb {

// Gives the next line (without its line end); false at the end.
using LineReader = std::function<bool(std::string&)>;

struct TicketReplacement {
  std::string areaTag;       // first line without its first five characters, in capitals (50 at most)
  std::string replacedName;  // behind "Replaces " in capitals (50 at most); empty: none
};

// The area tag from the first line, and the name of the first following line
// whose first word is "Replaces".  A ticket without lines gives nothing.
[[nodiscard]] TicketReplacement readTicket(const LineReader& ticket);

// Why a replaced name from a ticket must not be used as a pattern (a drive
// or directory part, "..", a pattern matching every name), or nothing.
[[nodiscard]] std::optional<std::string> refusalOfReplacedName(std::string_view name);

// The directory (with a backslash) that the configuration line of the area
// names: the first line holding the tag as a whole word (case-sensitive);
// the text before the tag without its first word.  Nothing when no line
// holds it or the directory comes out empty.
[[nodiscard]] std::optional<std::string> findAreaDirectory(const LineReader& config, std::string_view tag);

}  // namespace korva::filedb
