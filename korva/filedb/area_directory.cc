/*
 * Lists a directory's plain files and answers name lookups without regard to ASCII letter case.
 * The listing stores each name's capitals in a set, and the lookup capitalizes its argument by the
 * same rule, so both conversions must stay alike.
 */
#include "korva/filedb/area_directory.h"

#include <array>

namespace korva::filedb {

std::string asciiUpper(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool AreaDirectory::holds(std::string_view name) const {
  // A DOS name fits the buffer; the capitals are made there, not in a string.
  std::array<char, 64> upper{};
  // A name of exactly 64 bytes still fits; a longer one would overrun the buffer and takes the
  // allocating path.
  if (name.size() > upper.size()) return upperNames.count(asciiUpper(name)) != 0;
  for (std::size_t i = 0; i < name.size(); ++i)
    upper[i] = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
  // The view ends at the name's length, since the buffer's zero padding would never match.
  return upperNames.find(std::string_view(upper.data(), name.size())) != upperNames.end();
}

std::optional<std::vector<std::string>> listAreaFiles(platform::FileSystem& files,
                                                      std::string_view directory) {
  auto listed = files.listNames(directory);
  if (!listed) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(listed->size());
  for (auto& entry : *listed) {
    // The empty test comes first because front() on an empty string is undefined.
    if (!entry.isFile || entry.name.empty() || entry.name.front() == '.') continue;
    out.push_back(std::move(entry.name));
  }
  return out;
}

std::optional<AreaDirectory> listAreaDirectory(platform::FileSystem& files, std::string_view directory) {
  auto listed = listAreaFiles(files, directory);
  if (!listed) return std::nullopt;
  AreaDirectory out;
  out.files = std::move(*listed);
  out.upperNames.reserve(out.files.size());
  // Names differing only in case, such as a.zip and A.ZIP, share one entry here, so the set can be
  // smaller than the list.
  for (const auto& name : out.files) out.upperNames.insert(asciiUpper(name));
  return out;
}

}  // namespace korva::filedb
