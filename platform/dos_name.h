// DOS file names: the 8.3 form and wildcard patterns.
#pragma once

#include <string_view>

namespace korva::platform {

// True for a name DOS can hold in a directory entry: a base of 1 to 8
// characters and an optional extension of 1 to 3 after a single dot, made of
// letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.  Letter case does not
// matter.  "." and ".." are not names here.
[[nodiscard]] bool isDosName(std::string_view name);

// DOS wildcard matching of one name against one pattern, without regard to
// letter case.  Both are read as an 8-character base and a 3-character
// extension padded with blanks; "*" fills the rest of its field with "?",
// and "?" matches any character or the padding.  So "*.*" matches every name,
// "*" or "*." only names without an extension, "A?" matches "A" and "AB", and
// characters after a "*" in the same field are ignored.  "." and ".." match
// the patterns that a name with the base "." or ".." and no extension would.
[[nodiscard]] bool matchesDosPattern(std::string_view name, std::string_view pattern);

// True when the pattern, read as matchesDosPattern reads it, matches every
// name: its 8.3 mask is all "?" ("*.*", "????????.???", "*X.*", "*.*;").
[[nodiscard]] bool matchesEveryDosName(std::string_view pattern);

// True when the text holds "*" or "?".
[[nodiscard]] bool hasWildcards(std::string_view text);

}  // namespace korva::platform
