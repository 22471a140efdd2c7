// FILES.RA: RemoteAccess's file area definitions, one 168-byte record per
// file area (record k - 1 describes area k).  The system reads a handful of
// fields; every other byte of a record is kept so that a record decoded and
// encoded again is the same record byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "encoding/counted_string.h"

namespace korva::radata {

struct FileAreaRecord {
  static constexpr std::size_t kSize = 168;

  // areaAttributes bits.
  static constexpr std::uint8_t kOnCdRom = 0x08;
  static constexpr std::uint8_t kFreeOfCharge = 0x10;

  CountedString<40> areaName;       // empty: never a valid area
  std::uint8_t areaAttributes = 0;  // see the bits above; others carried
  CountedString<40> filePath;       // directory of the area's files
  std::uint16_t areaCost = 0;

  // The whole record as read; encode() lays the fields above over it.
  std::array<std::uint8_t, kSize> raw{};

  // Nothing when `bytes` is shorter than a record.
  [[nodiscard]] static std::optional<FileAreaRecord> decode(std::span<const std::uint8_t> bytes);
  // A whole record, as encode() gives it.
  [[nodiscard]] static FileAreaRecord decode(const std::array<std::uint8_t, kSize>& whole);
  // Writes kSize bytes; precondition: out.size() >= kSize.
  void encode(std::span<std::uint8_t> out) const;
  [[nodiscard]] std::array<std::uint8_t, kSize> encode() const;

  // Two records are equal when they encode to the same bytes.
  friend bool operator==(const FileAreaRecord& a, const FileAreaRecord& b) {
    return a.encode() == b.encode();
  }
};

}  // namespace korva::radata
