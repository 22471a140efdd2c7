#include "korva/filedb/area_directory.h"

namespace korva::filedb {

std::string asciiUpper(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::optional<AreaDirectory> listAreaDirectory(platform::FileSystem& files, std::string_view directory) {
  auto listed = files.listNames(directory);
  if (!listed) return std::nullopt;
  AreaDirectory out;
  out.files.reserve(listed->size());
  out.upperNames.reserve(listed->size());
  for (auto& entry : *listed) {
    if (!entry.isFile || entry.name.empty() || entry.name.front() == '.') continue;
    out.upperNames.insert(asciiUpper(entry.name));
    out.files.push_back(std::move(entry.name));
  }
  return out;
}

}  // namespace korva::filedb
