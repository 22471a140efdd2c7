// The configuration layout 2.00: one record of 7347 bytes, no header and no
// area maps, and how it becomes a record of the current layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/configuration.h"

namespace korva::upgrade {

inline constexpr std::size_t kOldConfigurationSize = 7347;
// Header, record and 26 maps of one byte.
inline constexpr std::size_t kConvertedFileSize = kAreaMapsOffset + kAreaMapCount;
static_assert(kConvertedFileSize == 7254);

// Builds the new record in zeroed memory from the fields the old layout has;
// the rest gets the converter's fixed values (archivers at their defaults,
// every task off, the reserved block 0xFF).  Nothing when `old` is shorter
// than an old record.
[[nodiscard]] std::optional<ConfigurationRecord> convertOldRecord(std::span<const std::uint8_t> old);
[[nodiscard]] ConfigurationRecord convertOldRecord(
    const std::array<std::uint8_t, kOldConfigurationSize>& old);

// The whole converted file: header {1, 1}, the record, 26 bytes 0xFF.
[[nodiscard]] std::vector<std::uint8_t> convertedFile(const ConfigurationRecord& record);

}  // namespace korva::upgrade
