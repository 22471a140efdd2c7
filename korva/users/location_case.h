// The letter case of a user's location as the clean-up leaves it: the first
// letter of each word in capitals, the rest in small letters.
#pragma once

#include <string>
#include <string_view>

namespace korva::users {

// The location with its case tidied; the length stays.  The first
// character goes to capitals; after it every non-blank character goes to
// small letters, except that the character after a blank, and a non-blank
// character after a comma, go to capitals.  After two blanks in a row the
// next letter stays small (the second blank took the capital).  Only A-Z
// and a-z change.
[[nodiscard]] std::string tidyLocation(std::string_view location);

}  // namespace korva::users
