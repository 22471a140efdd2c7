// The names of the dated archives of ARCLOG and BACKUP.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "encoding/stamp.h"

namespace korva::external {

// Today's MM-DD-YY without its two "-": six digits MMDDYY.
[[nodiscard]] std::string compactDate(const DateTime& today);

// The first name of base + "." + extension, base + "." + extension with its
// third letter replaced by 0, 1, ... 9, that does not exist (asked through
// `exists`); nothing when all eleven exist.
[[nodiscard]] std::optional<std::string> freeArchiveName(
    std::string_view base, std::string_view extension, const std::function<bool(const std::string&)>& exists);

// The monthly archive of a daily one: in the last component of the path, the
// characters after its first "." are replaced by `type` and the two digits
// of the day (four places before the ".") removed, so RA010293.LZ1 of type
// LZH gives RA0193.LZH.  Dots in directory names are left alone.
[[nodiscard]] std::string monthlyArchiveName(std::string_view dailyArchive, std::string_view type);

}  // namespace korva::external
