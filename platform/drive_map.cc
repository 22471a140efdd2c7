/*
 * Keeps one host directory per drive letter and translates both ways: from a letter to its
 * directory, and from a host path back to the drive that holds it. Directories are stored absolute
 * and normalised, and an empty string marks an unmapped drive. The reverse search compares text
 * only, so the path given to locate must be normalised the same way.
 */
#include "platform/drive_map.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace korva::platform {
namespace {

std::string processCurrentDirectory() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  // If the current directory cannot be read, relative paths are taken from "/".
  return ec ? std::string("/") : cwd.string();
}

}  // namespace

std::string normaliseHostPath(std::string_view path) {
  std::string full = (!path.empty() && path[0] == '/') ? std::string(path)
                                                       : processCurrentDirectory() + "/" + std::string(path);
  // The views point into full, which must therefore stay unchanged until out is built.
  std::vector<std::string_view> parts;
  std::string_view rest = full;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root there is nothing left to remove: "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (auto part : parts) {
    out.push_back('/');
    out.append(part);
  }
  return out.empty() ? "/" : out;
}

DriveMap::DriveMap() { roots_['Z' - 'A'] = "/"; }

DriveMap DriveMap::fromLookup(const Lookup& lookup) {
  DriveMap map;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = "KORVA_DRIVE_";
    name.push_back(letter);
    auto value = lookup(name);
    // An empty value is skipped, since passing it on to map would unmap the drive, Z included.
    if (value && !value->empty()) map.map(letter, *value);
  }
  return map;
}

void DriveMap::map(char drive, std::string_view hostDirectory) {
  int index = std::toupper(static_cast<unsigned char>(drive)) - 'A';
  if (index < 0 || index >= 26) return;
  if (hostDirectory.empty()) {
    roots_[index].clear();
    return;
  }
  std::error_code ec;
  // Resolves links in the part that exists and keeps the rest as text; on an error the merely
  // normalised path is stored.
  auto canonical = std::filesystem::weakly_canonical(normaliseHostPath(hostDirectory), ec);
  std::string root = ec ? normaliseHostPath(hostDirectory) : normaliseHostPath(canonical.string());
  roots_[index] = root;
}

std::optional<std::string> DriveMap::root(char drive) const {
  int index = std::toupper(static_cast<unsigned char>(drive)) - 'A';
  if (index < 0 || index >= 26 || roots_[index].empty()) return std::nullopt;
  return roots_[index];
}

std::optional<DriveMap::Location> DriveMap::locate(std::string_view path) const {
  std::optional<Location> best;
  std::size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    const std::string& root = roots_[i];
    if (root.empty()) continue;
    std::string_view rest;
    if (root == "/") {
      rest = path.substr(1);
    } else if (path == root) {
      rest = {};
    } else if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
               path[root.size()] == '/') {
      // The slash test above keeps "/data" from claiming "/database"; for "/data/x/y" the rest is
      // "x/y".
      rest = path.substr(root.size() + 1);
    } else {
      continue;
    }
    // Counting "/" as 0 lets a more specific directory win over it, whatever the letters are.
    std::size_t length = root == "/" ? 0 : root.size();
    // Strictly longer, so between equal directories the earlier letter stays.
    if (!best || length > bestLength) {
      best = Location{static_cast<char>('A' + i), std::string(rest)};
      bestLength = length;
    }
  }
  return best;
}

}  // namespace korva::platform
