/*
 * Converts between the 6331-byte CONFIG.RA image and a record with a few fields picked out at
 * fixed offsets. Decoding keeps the whole image in raw beside those fields; encoding lays raw down
 * first and the fields over it. Bytes that no field covers thus survive a round trip unchanged.
 */
#include "korva/radata/config_ra.h"

#include <algorithm>
#include <stdexcept>

#include "encoding/bytes.h"

namespace korva::radata {
namespace {

constexpr std::size_t kVersionAt = 0;
constexpr std::size_t kMessageBasePathAt = 995;
constexpr std::size_t kSystemNameAt = 1258;
constexpr std::size_t kSysopNameAt = 1374;
constexpr std::size_t kExcludeSysopAt = 1490;
constexpr std::size_t kMessageBaseSharedAt = 1538;
constexpr std::size_t kLogStyleAt = 1547;
constexpr std::size_t kFileBasePathAt = 3089;

using Name = CountedString<ConfigRaRecord::kNameCapacity>;
// The two names must meet exactly: 1258 + 116 = 1374 and 1374 + 116 = 1490, so a changed
// kNameCapacity stops the build here.
static_assert(kSystemNameAt + Name::kEncodedSize == kSysopNameAt);
static_assert(kSysopNameAt + Name::kEncodedSize == kExcludeSysopAt);
static_assert(kMessageBasePathAt + CountedString<60>::kEncodedSize <= kSystemNameAt);
static_assert(kFileBasePathAt + CountedString<60>::kEncodedSize <= ConfigRaRecord::kSize);
static_assert(ConfigRaRecord::kSize == 6331, "CONFIG.RA is one record of 6331 bytes");

// Bytes that hold at least a whole record, decoded where the record is
// made: in the optional decode() returns, or in the caller's record.
struct WholeRecord {
  // Only a view: the bytes must outlive the conversion, and their length is not checked there.
  std::span<const std::uint8_t> bytes;

  operator ConfigRaRecord() const {  // NOLINT(google-explicit-constructor)
    ConfigRaRecord r;
    std::copy_n(bytes.begin(), ConfigRaRecord::kSize, r.raw.begin());
    r.version = decodeU16(bytes, kVersionAt);
    r.messageBasePath = CountedString<60>::decode(bytes, kMessageBasePathAt);
    r.systemName = Name::decode(bytes, kSystemNameAt);
    r.sysopName = Name::decode(bytes, kSysopNameAt);
    r.excludeSysopFromRankings = decodeU8(bytes, kExcludeSysopAt);
    r.messageBaseShared = decodeU8(bytes, kMessageBaseSharedAt);
    r.logStyle = decodeU8(bytes, kLogStyleAt);
    r.fileBasePath = CountedString<60>::decode(bytes, kFileBasePathAt);
    return r;
  }
};

}  // namespace

std::optional<ConfigRaRecord> ConfigRaRecord::decode(std::span<const std::uint8_t> bytes) {
  // Longer input is accepted, and whatever follows the first 6331 bytes is ignored.
  if (bytes.size() < kSize) return std::nullopt;
  return std::optional<ConfigRaRecord>(std::in_place, WholeRecord{bytes});
}

ConfigRaRecord ConfigRaRecord::decode(const std::array<std::uint8_t, kSize>& whole) {
  return WholeRecord{whole};
}

void ConfigRaRecord::encode(std::span<std::uint8_t> out) const {
  // Checked before the first write, so a buffer that is too short is left untouched.
  if (out.size() < kSize) throw std::length_error("CONFIG.RA record buffer shorter than 6331 bytes");
  // Must come before the fields, or the old bytes in raw would undo changes made to them.
  std::copy(raw.begin(), raw.end(), out.begin());
  encodeU16(out, kVersionAt, version);
  messageBasePath.encode(out, kMessageBasePathAt);
  systemName.encode(out, kSystemNameAt);
  sysopName.encode(out, kSysopNameAt);
  encodeU8(out, kExcludeSysopAt, excludeSysopFromRankings);
  encodeU8(out, kMessageBaseSharedAt, messageBaseShared);
  encodeU8(out, kLogStyleAt, logStyle);
  fileBasePath.encode(out, kFileBasePathAt);
}

std::array<std::uint8_t, ConfigRaRecord::kSize> ConfigRaRecord::encode() const {
  std::array<std::uint8_t, kSize> out{};
  encode(out);
  return out;
}

}  // namespace korva::radata
