// KORVA.DAT: the program's own state file in the start directory, one record
// of 1284 bytes that the download counters and the notices keep between runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "encoding/counted_string.h"

namespace korva::run {

struct KorvaDatRecord {
  static constexpr std::size_t kSize = 1284;

  std::uint16_t downloadLogLines = 0;         // lines of the RemoteAccess log already counted
  CountedString<255> downloadLogFirstLine;    // first line of that log, to recognise it
  std::uint16_t requestLogLines = 0;          // lines of the mailer log already counted
  CountedString<255> requestLogFirstLine;     // first line of that log
  CountedString<255> uploadNoticeFirstLine;   // UPLOAD: first line of the RemoteAccess log
  CountedString<255> carrierNoticeFirstLine;  // CARRIER: the same
  CountedString<255> newUserNoticeFirstLine;  // NEWUSER: the same

  // Nothing when `bytes` is shorter than a record.
  [[nodiscard]] static std::optional<KorvaDatRecord> decode(std::span<const std::uint8_t> bytes);
  // A whole record, as encode() gives it.
  [[nodiscard]] static KorvaDatRecord decode(const std::array<std::uint8_t, kSize>& whole);
  void encode(std::span<std::uint8_t> out) const;
  [[nodiscard]] std::array<std::uint8_t, kSize> encode() const;

  friend bool operator==(const KorvaDatRecord& a, const KorvaDatRecord& b) {
    return a.encode() == b.encode();
  }
};

// The fields of a record belong to the tasks that keep them: DLCOUNT's
// count and line, FREQCOUNT's count and line, and the stored first line of
// each notice.  `onDisk` with the fields that a run changed (those where
// `mine` differs from `known`, the record as the run last read or wrote
// it) taken from `mine`, each task's fields together: what a run writes
// back when another run may have written the file since.
[[nodiscard]] KorvaDatRecord mergeKorvaDat(const KorvaDatRecord& onDisk, const KorvaDatRecord& known,
                                           const KorvaDatRecord& mine);

}  // namespace korva::run
