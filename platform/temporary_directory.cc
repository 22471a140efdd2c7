/*
 * Builds a name pattern under the temporary base and has mkdtemp create the directory.
 */
#include "platform/temporary_directory.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace korva::platform {

std::string makeTemporaryDirectory(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  const std::string pattern =
      std::string(base && *base ? base : "/tmp") + "/" + std::string(prefix) + ".XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, NUL-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) throw std::system_error(errno, std::generic_category(), pattern);
  return std::filesystem::canonical(name.data()).string();
}

}  // namespace korva::platform
