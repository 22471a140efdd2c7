// Little-endian fixed-width coding of record fields.  Every record codec of
// the system reads and writes its fields through these helpers, at offsets
// written once per record type; no struct overlays, no host byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korva {

inline void encodeU8(std::span<std::uint8_t> buf, std::size_t off, std::uint8_t v) { buf[off] = v; }

inline void encodeU16(std::span<std::uint8_t> buf, std::size_t off, std::uint16_t v) {
  buf[off] = static_cast<std::uint8_t>(v);
  buf[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void encodeU32(std::span<std::uint8_t> buf, std::size_t off, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) buf[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void encodeI32(std::span<std::uint8_t> buf, std::size_t off, std::int32_t v) {
  encodeU32(buf, off, static_cast<std::uint32_t>(v));
}

inline std::uint8_t decodeU8(std::span<const std::uint8_t> buf, std::size_t off) { return buf[off]; }

inline std::uint16_t decodeU16(std::span<const std::uint8_t> buf, std::size_t off) {
  return static_cast<std::uint16_t>(buf[off] | (buf[off + 1] << 8));
}

inline std::uint32_t decodeU32(std::span<const std::uint8_t> buf, std::size_t off) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | buf[off + i];
  return v;
}

inline std::int32_t decodeI32(std::span<const std::uint8_t> buf, std::size_t off) {
  return static_cast<std::int32_t>(decodeU32(buf, off));
}

}  // namespace korva
