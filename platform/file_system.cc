#include "platform/file_system.h"

#include <string>

namespace korva::platform {

void File::readExact(std::span<std::uint8_t> buf, std::string_view tag) {
  auto got = read(buf);
  if (!got) throwDosError(got.code(), tag, std::string(tag) + ": read of " + dosPath() + " failed");
  if (got.value() != buf.size())
    throwDosError(dos::kDiskRead, tag, std::string(tag) + ": short read of " + dosPath());
}

void File::writeAll(std::span<const std::uint8_t> buf, std::string_view tag) {
  auto status = write(buf);
  if (!status) throwDosError(status.code(), tag, std::string(tag) + ": write to " + dosPath() + " failed");
}

DosResult<std::vector<HostName>> FileSystem::listNames(std::string_view directory) {
  std::string pattern(directory);
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != ':') pattern.push_back('\\');
  pattern += "*.*";
  auto found = find(pattern, attr::kAny);
  if (!found) {
    if (found.code() == dos::kNoMoreFiles) return std::vector<HostName>{};
    return DosStatus(found.code());
  }
  std::vector<HostName> out;
  for (const auto& e : found.value()) {
    if (e.name == "." || e.name == "..") continue;
    out.push_back({e.name, (e.attributes & attr::kDirectory) == 0});
  }
  return out;
}

}  // namespace korva::platform
