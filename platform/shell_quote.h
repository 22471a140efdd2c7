// Quoting for the command processor (/bin/sh): a word that comes from disk,
// a log, a ticket or a listing must reach the program as one argument,
// unchanged, whatever characters it holds.
#pragma once

#include <string>
#include <string_view>

namespace korva::platform {

// The word as the shell reads it back exactly: unchanged when it holds only
// letters, digits and _ @ % + = : , . / -; otherwise in single quotes, with
// each ' written as '\''.  An empty word gives ''.
[[nodiscard]] std::string shellQuote(std::string_view word);

}  // namespace korva::platform
