/*
 * Decodes a Hudson message base and throws at the first inconsistency it meets. readHudsonBase
 * takes the limits from MSGINFO.BBS, loads the other files as whole records, then walks the
 * headers in order, comparing each with the index records at the same position and collecting its
 * text. Later steps rest on earlier checks: the record counts must agree before the index files
 * are addressed by header position, and a text range must lie inside MSGTXT.BBS before its bytes
 * are read. plainText works afterwards on a message already collected.
 */
#include "support/hudson_reader.h"

#include <stdexcept>

#include "support/file_bytes.h"

namespace korva::test {
namespace {

[[noreturn]] void fault(const std::string& what) { throw std::runtime_error("Hudson base: " + what); }

// The low byte comes first: bytes 0x96 0x01 give 0x0196, which is 406. The caller has to make sure
// that at + 1 lies inside the vector.
std::uint16_t word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A counted string of `capacity` characters at `at`.
std::string counted(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t capacity,
                    const std::string& field) {
  // The length byte precedes the characters, so a field takes capacity + 1 bytes: the time at
  // offset 27 with 5 characters ends at 32, and the date starts at 33.
  const std::size_t n = b[at];
  if (n > capacity)
    fault(field + " holds " + std::to_string(n) + " characters in a field of " + std::to_string(capacity));
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at + 1),
                     b.begin() + static_cast<std::ptrdiff_t>(at + 1 + n));
}

// An empty file passes, since 0 is a multiple of any record size; a base without messages is
// therefore valid.
std::vector<std::uint8_t> wholeRecords(const std::filesystem::path& path, std::size_t size) {
  auto bytes = readFileBytes(path);
  if (bytes.size() % size != 0)
    fault(path.filename().string() + " holds " + std::to_string(bytes.size()) +
          " bytes, not whole records of " + std::to_string(size));
  return bytes;
}

}  // namespace

const HudsonMessage* HudsonBase::find(std::uint16_t number) const {
  for (const auto& m : messages)
    if (m.number == number) return &m;
  return nullptr;
}

HudsonBase readHudsonBase(const std::filesystem::path& directory) {
  HudsonBase base;
  const auto info = readFileBytes(directory / "MSGINFO.BBS");
  if (info.size() != 406) fault("MSGINFO.BBS holds " + std::to_string(info.size()) + " bytes");
  base.lowMessage = word(info, 0);
  base.highMessage = word(info, 2);
  base.totalMessages = word(info, 4);
  // Area 1 is read at offset 6 and area 200 at offset 404, whose two bytes end the 406 checked
  // above.
  for (std::size_t b = 1; b <= 200; ++b) base.areaMessages[b] = word(info, 4 + 2 * b);

  const auto idx = wholeRecords(directory / "MSGIDX.BBS", 3);
  const auto toIdx = wholeRecords(directory / "MSGTOIDX.BBS", 36);
  const auto hdr = wholeRecords(directory / "MSGHDR.BBS", 187);
  const auto txt = wholeRecords(directory / "MSGTXT.BBS", 256);
  const std::size_t count = hdr.size() / 187;
  if (idx.size() / 3 != count || toIdx.size() / 36 != count)
    fault("MSGIDX.BBS, MSGTOIDX.BBS and MSGHDR.BBS hold " + std::to_string(idx.size() / 3) + ", " +
          std::to_string(toIdx.size() / 36) + " and " + std::to_string(count) + " records");
  base.textRecordCount = txt.size() / 256;
  // One flag for each text record, kept across the messages, so a record claimed twice is found
  // when the second message reaches it.
  std::vector<bool> textUsed(base.textRecordCount, false);

  for (std::size_t n = 0; n < count; ++n) {
    const std::string where = "message record " + std::to_string(n);
    const std::size_t h = n * 187;
    HudsonMessage m;
    std::copy(hdr.begin() + static_cast<std::ptrdiff_t>(h),
              hdr.begin() + static_cast<std::ptrdiff_t>(h + 187), m.header.begin());
    m.number = word(hdr, h + 0);
    m.firstTextRecord = word(hdr, h + 8);
    m.textRecords = word(hdr, h + 10);
    m.attribute = hdr[h + 24];
    m.area = hdr[h + 26];
    m.time = counted(hdr, h + 27, 5, where + " time");
    m.date = counted(hdr, h + 33, 8, where + " date");
    m.to = counted(hdr, h + 42, 35, where + " addressee");
    m.from = counted(hdr, h + 78, 35, where + " sender");
    m.subject = counted(hdr, h + 114, 72, where + " subject");

    if (m.number == 0) fault(where + " has number 0");
    if (m.number > base.highMessage)
      fault(where + " has number " + std::to_string(m.number) + " above the highest " +
            std::to_string(base.highMessage));
    // The order is strict, so a repeated number is a fault too, and messages ends up sorted by
    // number.
    if (!base.messages.empty() && m.number <= base.messages.back().number)
      fault(where + " has number " + std::to_string(m.number) + " after " +
            std::to_string(base.messages.back().number));
    if (word(idx, n * 3) != m.number || idx[n * 3 + 2] != m.area)
      fault(where + ": MSGIDX.BBS names message " + std::to_string(word(idx, n * 3)) + " in area " +
            std::to_string(idx[n * 3 + 2]));
    if (m.area < 1 || m.area > 200) fault(where + " in area " + std::to_string(m.area));
    if (counted(toIdx, n * 36, 35, where + " MSGTOIDX.BBS name") != m.to)
      fault(where + ": MSGTOIDX.BBS names another addressee");
    if (m.textRecords == 0) fault(where + " has no text records");
    // The sum is the position after the last record and may equal the count: first record 3 with 2
    // records fits a file of 5.
    if (static_cast<std::uint64_t>(m.firstTextRecord) + m.textRecords > base.textRecordCount)
      fault(where + " has text records " + std::to_string(m.firstTextRecord) + " + " +
            std::to_string(m.textRecords) + " beyond MSGTXT.BBS's " + std::to_string(base.textRecordCount));
    for (std::size_t t = m.firstTextRecord; t < m.firstTextRecord + m.textRecords; ++t) {
      if (textUsed[t]) fault(where + " shares text record " + std::to_string(t));
      textUsed[t] = true;
      if (txt[t * 256] != 255)
        fault("text record " + std::to_string(t) + " has length " + std::to_string(txt[t * 256]));
      // The length byte is left out, so the text grows by 255 bytes for each record of 256.
      m.text.append(txt.begin() + static_cast<std::ptrdiff_t>(t * 256 + 1),
                    txt.begin() + static_cast<std::ptrdiff_t>(t * 256 + 256));
    }
    base.messages.push_back(std::move(m));
  }
  return base;
}

std::string plainText(const HudsonMessage& message) {
  std::string out;
  // A text of blanks alone, or an empty one, gives npos here and an empty result.
  std::size_t end = message.text.find_last_not_of(' ');
  const std::string text = end == std::string::npos ? std::string() : message.text.substr(0, end + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // 141 is dropped just when '\r' follows it directly. The index then skips the '\r' already
    // added, so the pair gives one line end, while a 141 elsewhere is copied as it is.
    if (static_cast<unsigned char>(text[i]) == 141 && i + 1 < text.size() && text[i + 1] == '\r') {
      out += '\r';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace korva::test
