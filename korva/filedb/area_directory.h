// What lies in an area's directory, read in one pass, for the tasks that
// bring the file database in line with it (KILLORP, ADDMSNG).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/file_system.h"

namespace korva::filedb {

// A name in capitals (ASCII letters only, as the file system compares).
[[nodiscard]] std::string asciiUpper(std::string_view name);

// Hashes names held as strings and looked up as views alike.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct AreaDirectory {
  // Every plain file under its host name (hidden ones, whose host name
  // begins with a dot, left out), in the order the directory gives.
  std::vector<std::string> files;
  // The capitals of each of those names.
  std::unordered_set<std::string, NameHash, std::equal_to<>> upperNames;

  // A file of this name, without regard to letter case.
  [[nodiscard]] bool holds(std::string_view name) const;
};

// The directory's plain files; nothing when it cannot be listed (missing,
// not a directory, not readable, a drive that is not mapped).
[[nodiscard]] std::optional<AreaDirectory> listAreaDirectory(platform::FileSystem& files,
                                                             std::string_view directory);
// The same files without their capitals.
[[nodiscard]] std::optional<std::vector<std::string>> listAreaFiles(platform::FileSystem& files,
                                                                    std::string_view directory);

}  // namespace korva::filedb
