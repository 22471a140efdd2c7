/*
 * Converts the state record to its 1284 bytes on disk and back, and merges three versions of it.
 * Encoding and decoding share one set of byte offsets, which keeps both directions on the same
 * layout. The merge works on encoded bytes instead of members: it compares and copies whole
 * ranges, then decodes the result.
 */
#include "korva/run/korva_dat.h"

#include <algorithm>
#include <stdexcept>

#include "encoding/bytes.h"

namespace korva::run {

namespace {
// Each offset follows from the field before it: a count takes 2 bytes and a counted string of 255
// takes 256. So 0 + 2 = 2, 2 + 256 = 258, and the last string at 1028 ends at 1284, which the
// assertion checks.
constexpr std::size_t kDownloadLogLines = 0;
constexpr std::size_t kDownloadLogFirstLine = 2;
constexpr std::size_t kRequestLogLines = 258;
constexpr std::size_t kRequestLogFirstLine = 260;
constexpr std::size_t kUploadNoticeFirstLine = 516;
constexpr std::size_t kCarrierNoticeFirstLine = 772;
constexpr std::size_t kNewUserNoticeFirstLine = 1028;
static_assert(kNewUserNoticeFirstLine + CountedString<255>::kEncodedSize == KorvaDatRecord::kSize);
// Bytes that hold at least a whole record, decoded where the record is
// made: in the optional decode() returns, or in the caller's record.
struct WholeRecord {
  // Must span at least kSize bytes, since the conversion tests no length: one decode() checks it
  // first, the other takes an array of that size.
  std::span<const std::uint8_t> bytes;

  operator KorvaDatRecord() const {  // NOLINT(google-explicit-constructor)
    KorvaDatRecord r;
    r.downloadLogLines = decodeU16(bytes, kDownloadLogLines);
    r.downloadLogFirstLine = CountedString<255>::decode(bytes, kDownloadLogFirstLine);
    r.requestLogLines = decodeU16(bytes, kRequestLogLines);
    r.requestLogFirstLine = CountedString<255>::decode(bytes, kRequestLogFirstLine);
    r.uploadNoticeFirstLine = CountedString<255>::decode(bytes, kUploadNoticeFirstLine);
    r.carrierNoticeFirstLine = CountedString<255>::decode(bytes, kCarrierNoticeFirstLine);
    r.newUserNoticeFirstLine = CountedString<255>::decode(bytes, kNewUserNoticeFirstLine);
    return r;
  }
};

}  // namespace

std::optional<KorvaDatRecord> KorvaDatRecord::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  return std::optional<KorvaDatRecord>(std::in_place, WholeRecord{bytes});
}

KorvaDatRecord KorvaDatRecord::decode(const std::array<std::uint8_t, kSize>& whole) {
  return WholeRecord{whole};
}

void KorvaDatRecord::encode(std::span<std::uint8_t> out) const {
  if (out.size() < kSize) throw std::length_error("KORVA.DAT buffer too short");
  encodeU16(out, kDownloadLogLines, downloadLogLines);
  downloadLogFirstLine.encode(out, kDownloadLogFirstLine);
  encodeU16(out, kRequestLogLines, requestLogLines);
  requestLogFirstLine.encode(out, kRequestLogFirstLine);
  uploadNoticeFirstLine.encode(out, kUploadNoticeFirstLine);
  carrierNoticeFirstLine.encode(out, kCarrierNoticeFirstLine);
  newUserNoticeFirstLine.encode(out, kNewUserNoticeFirstLine);
}

KorvaDatRecord mergeKorvaDat(const KorvaDatRecord& onDisk, const KorvaDatRecord& known,
                             const KorvaDatRecord& mine) {
  // Each task's fields, as byte ranges of the record.
  static constexpr std::array<std::size_t, 6> kFieldsOfTask = {
      kDownloadLogLines,       kRequestLogLines,        kUploadNoticeFirstLine,
      kCarrierNoticeFirstLine, kNewUserNoticeFirstLine, KorvaDatRecord::kSize};
  auto merged = onDisk.encode();
  const auto before = known.encode();
  const auto after = mine.encode();
  // Entry t begins a task's range and entry t + 1 ends it, so kSize closes the last range and the
  // loop stops one entry early. If only the download count went from 10 to 25, bytes 0 to 257 all
  // come from `mine`, so the count stays with the first line of the log it was counted in.
  for (std::size_t t = 0; t + 1 < kFieldsOfTask.size(); ++t) {
    const auto from = static_cast<std::ptrdiff_t>(kFieldsOfTask[t]);
    const auto to = static_cast<std::ptrdiff_t>(kFieldsOfTask[t + 1]);
    if (!std::equal(after.begin() + from, after.begin() + to, before.begin() + from))
      std::copy(after.begin() + from, after.begin() + to, merged.begin() + from);
  }
  return KorvaDatRecord::decode(merged);
}

std::array<std::uint8_t, KorvaDatRecord::kSize> KorvaDatRecord::encode() const {
  std::array<std::uint8_t, kSize> out{};
  encode(out);
  return out;
}

}  // namespace korva::run
