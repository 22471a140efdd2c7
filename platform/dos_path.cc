/*
 * Takes DOS paths apart and puts them together as plain text. The last separator or colon divides
 * directory from file name, and withDosExtension builds on that cut. joinFileName tests the name
 * before it hands both parts to joinDosPath, which does no such test itself.
 */
#include "platform/dos_path.h"

#include <cctype>

namespace korva::platform {

DosPathParts splitDosPath(std::string_view path) {
  DosPathParts parts;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    parts.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    path.remove_prefix(2);
  } else if (!path.empty() && path[0] == '/') {
    // Set only when there is no drive letter: "/usr/x" is both a host path and rooted, "C:/X" is
    // just rooted.
    parts.hostPath = true;
  }
  // The drive prefix is gone by now, so "C:X" is not rooted and "C:\X" is.
  if (!path.empty() && isDosSeparator(path[0])) parts.rooted = true;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && isDosSeparator(path[i])) ++i;
    std::size_t start = i;
    while (i < path.size() && !isDosSeparator(path[i])) ++i;
    // A trailing separator leaves an empty run here, which must not become a component.
    if (i > start) {
      std::string_view part = path.substr(start, i - start);
      if (part != ".") parts.components.emplace_back(part);
    }
  }
  return parts;
}

std::string joinDosPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // A dir ending in a colon takes no backslash, since one would turn a drive-relative path into a
  // rooted one.
  bool dirEndsOpen = dir.empty() || isDosSeparator(dir.back()) || dir.back() == ':';
  while (!name.empty() && isDosSeparator(name.front()) && !dir.empty()) name.remove_prefix(1);
  if (!dirEndsOpen) out.push_back('\\');
  out.append(name);
  return out;
}

std::string_view dosFileName(std::string_view path) {
  auto pos = path.find_last_of("\\/:");
  return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

std::string_view dosDirectoryPart(std::string_view path) {
  auto pos = path.find_last_of("\\/:");
  return pos == std::string_view::npos ? std::string_view() : path.substr(0, pos + 1);
}

std::string withDosExtension(std::string_view path, std::string_view extension) {
  std::string_view dir = dosDirectoryPart(path);
  std::string_view name = path.substr(dir.size());
  auto dot = name.find('.');
  std::string out(dir);
  // The cut is at the first dot, so "A.B.C" with ".X" gives "A.X"; without a dot the whole name is
  // kept.
  out.append(name.substr(0, dot));
  out.append(extension);
  return out;
}

bool isSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // As unsigned values, bytes from 0x80 up pass; where char is signed they would compare below
    // 0x20 and be refused.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

std::optional<std::string> joinFileName(std::string_view dir, std::string_view name) {
  if (!isSafeFileName(name)) return std::nullopt;
  return joinDosPath(dir, name);
}

std::string dosUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace korva::platform
