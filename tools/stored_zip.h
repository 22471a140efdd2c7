// Minimal ZIP archives (method 0, stored) so that generated uploads are real
// archives that unzip, zip -z and the archive tasks accept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoding/stamp.h"

namespace korva::fixture {

struct ZipMember {
  std::string name;  // as stored, e.g. "FILE_ID.DIZ"
  std::string content;
  // A symbolic link as Unix archivers store one: content is the link's
  // target (tests of hostile archives).
  bool symlink = false;
};

// The bytes of a ZIP holding the members, each stamped with `stamp`.
[[nodiscard]] std::vector<std::uint8_t> makeStoredZip(const std::vector<ZipMember>& members,
                                                      std::uint32_t stamp);

// The standard CRC-32 (reflected polynomial 0xEDB88320, complemented).
[[nodiscard]] std::uint32_t crc32Of(const void* data, std::size_t size);
// One register step over bytes without the final complement, from `crc`.
[[nodiscard]] std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace korva::fixture
