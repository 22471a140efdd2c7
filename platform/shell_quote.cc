/*
 * Turns a word into text that a POSIX shell reads as one argument, adding quotes only where
 * needed.
 */
#include "platform/shell_quote.h"

#include <cstring>

namespace korva::platform {

std::string shellQuote(std::string_view word) {
  bool plain = !word.empty();
  for (char c : word) {
    // strchr also finds the terminating NUL, so '\0' has to be excluded first.
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                (c != '\0' && std::strchr("_@%+=:,./-", c) != nullptr);
    if (!safe) {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(word);
  std::string out = "'";
  for (char c : word) {
    // Closes the quotes, adds an escaped quote and reopens them: it's gives 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  out += "'";
  return out;
}

}  // namespace korva::platform
