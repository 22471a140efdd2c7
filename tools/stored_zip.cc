/*
 * Builds ZIP archives in memory without compression, and supplies the CRC-32 they need. For each
 * member the local header and data go to the output while the matching directory entry goes to a
 * second buffer; that buffer is then appended, followed by the end record that says where it
 * starts. Numbers are written low byte first.
 */
#include "tools/stored_zip.h"

#include <array>

namespace korva::fixture {
namespace {

// Built once, on first use. Entry n is byte n after eight shift steps: 0 stays 0, while 128 shifts
// down to 1 in seven steps and becomes 0xEDB88320 in the eighth.
const std::array<std::uint32_t, 256>& crcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Keeps the low 16 bits only: 0x0102 is stored as 02 01.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void putText(std::vector<std::uint8_t>& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

// To hash data in pieces, start from 0xFFFFFFFF, pass each result back in, and complement the last
// one.
std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
  const auto& t = crcTable();
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t crc32Of(const void* data, std::size_t size) { return ~crc32Update(0xFFFFFFFFu, data, size); }

std::vector<std::uint8_t> makeStoredZip(const std::vector<ZipMember>& members, std::uint32_t stamp) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> central;
  const std::uint32_t dosTime = stamp & 0xFFFF;
  const std::uint32_t dosDate = stamp >> 16;
  for (const ZipMember& m : members) {
    // Taken before the local header is appended, because the directory entry must point at the
    // header's first byte.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32Of(m.content.data(), m.content.size());
    const auto size = static_cast<std::uint32_t>(m.content.size());
    put32(out, 0x04034b50);
    put16(out, 10);  // version needed
    put16(out, 0);   // flags
    put16(out, 0);   // stored
    put16(out, dosTime);
    put16(out, dosDate);
    put32(out, crc);
    // Compressed and uncompressed size are equal, since the data is stored.
    put32(out, size);
    put32(out, size);
    put16(out, static_cast<std::uint32_t>(m.name.size()));
    put16(out, 0);
    putText(out, m.name);
    putText(out, m.content);

    put32(central, 0x02014b50);
    put16(central, m.symlink ? 0x031E : 10);  // made by: Unix 3.0 for a link, else DOS
    put16(central, 10);
    put16(central, 0);
    put16(central, 0);
    put16(central, dosTime);
    put16(central, dosDate);
    put32(central, crc);
    put32(central, size);
    put32(central, size);
    put16(central, static_cast<std::uint32_t>(m.name.size()));
    put16(central, 0);                               // extra
    put16(central, 0);                               // comment
    put16(central, 0);                               // disk
    put16(central, 0);                               // internal attributes
    // The Unix file mode takes the upper 16 bits, which goes with the Unix host given above.
    put32(central, m.symlink ? 0xA1FF0000u : 0x20);  // S_IFLNK | 0777, or the archive bit
    put32(central, offset);
    putText(central, m.name);
  }
  // Measured before the directory is appended, so it is the directory's start.
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(members.size()));
  put16(out, static_cast<std::uint32_t>(members.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, centralOffset);
  put16(out, 0);  // no comment
  return out;
}

}  // namespace korva::fixture
