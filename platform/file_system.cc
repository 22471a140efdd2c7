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

}  // namespace korva::platform
