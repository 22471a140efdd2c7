// DOS path texts: joining directories and names, and taking paths apart.
// "\" and "/" both separate components; a drive's ":" ends the drive part.
#pragma once

#include <string>
#include <string_view>

namespace korva {

// p with "\" appended when its last character is not "\" ("" gives "\").
[[nodiscard]] std::string withBackslash(std::string_view p);
// p without a final "\", except for a root of three characters ("C:\").
[[nodiscard]] std::string withoutBackslash(std::string_view p);
// directory and name joined by exactly one backslash.
[[nodiscard]] std::string joinPath(std::string_view directory, std::string_view name);
// The directory part of p: everything up to and including its last "\",
// "/" or ":" (empty when there is none).
[[nodiscard]] std::string directoryPart(std::string_view p);
// The last component of p (behind its last "\", "/" or ":").
[[nodiscard]] std::string fileNamePart(std::string_view p);

}  // namespace korva
