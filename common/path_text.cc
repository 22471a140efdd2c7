/*
 * Works on the path text alone and returns new strings, without asking the file system. Joining
 * adds or strips only "\", while splitting also accepts "/" and ":".
 */
#include "common/path_text.h"

namespace korva {
namespace {

// "\" and "/" both separate the components of a path, and a drive's ":"
// ends the drive part.
std::size_t lastSeparator(std::string_view p) { return p.find_last_of("\\/:"); }

}  // namespace

std::string withBackslash(std::string_view p) {
  std::string out(p);
  if (out.empty() || out.back() != '\\') out.push_back('\\');
  return out;
}

std::string withoutBackslash(std::string_view p) {
  std::string out(p);
  // Length alone marks a root: "C:\" stays whole, while "C:\RA\" becomes "C:\RA".
  if (out.size() != 3 && !out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::string joinPath(std::string_view directory, std::string_view name) {
  std::string dir(directory);
  while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
  // Without this, withBackslash would turn the empty directory into "\" and make a relative name
  // rooted.
  if (dir.empty()) return std::string(name);
  return withBackslash(dir) + std::string(name);
}

std::string directoryPart(std::string_view p) {
  const std::size_t at = lastSeparator(p);
  return at == std::string_view::npos ? std::string() : std::string(p.substr(0, at + 1));
}

std::string fileNamePart(std::string_view p) {
  const std::size_t at = lastSeparator(p);
  return at == std::string_view::npos ? std::string(p) : std::string(p.substr(at + 1));
}

}  // namespace korva
