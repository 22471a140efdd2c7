// CONFIG.RA: RemoteAccess's system configuration, one record of 6331 bytes.
// The system reads a few fields and never writes the file; the whole record
// is kept so that tools (and tests) can write a CONFIG.RA that differs from
// one read only in the fields they set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "encoding/counted_string.h"

namespace korva::radata {

struct ConfigRaRecord {
  static constexpr std::size_t kSize = 6331;
  static constexpr std::uint16_t kVersion200 = 0x0200;
  // The board and sysop names are read up to their length byte; each has the
  // room up to the next field the system reads (116 bytes).
  static constexpr std::size_t kNameCapacity = 115;

  std::uint16_t version = 0;                // 0x0200 for RemoteAccess 2.00
  CountedString<60> messageBasePath;        // USERS.BBS and the Hudson base
  CountedString<kNameCapacity> systemName;  // the board's name
  CountedString<kNameCapacity> sysopName;
  std::uint8_t excludeSysopFromRankings = 0;  // non-zero: user record 0 is not ranked
  std::uint8_t messageBaseShared = 0;         // non-zero: post under the sharing protocol
  std::uint8_t logStyle = 0;                  // form of the activity log lines
  CountedString<60> fileBasePath;             // holds the HDR, IDX and TXT directories

  std::array<std::uint8_t, kSize> raw{};

  // Nothing when `bytes` is shorter than a record.
  [[nodiscard]] static std::optional<ConfigRaRecord> decode(std::span<const std::uint8_t> bytes);
  // A whole record, as encode() gives it.
  [[nodiscard]] static ConfigRaRecord decode(const std::array<std::uint8_t, kSize>& whole);
  void encode(std::span<std::uint8_t> out) const;
  [[nodiscard]] std::array<std::uint8_t, kSize> encode() const;

  friend bool operator==(const ConfigRaRecord& a, const ConfigRaRecord& b) {
    return a.encode() == b.encode();
  }
};

}  // namespace korva::radata
