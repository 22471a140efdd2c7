// Log marks: what each reader of a log (DLCOUNT, FREQCOUNT, MSGACT, the
// notices) last read of it, so that a log that was replaced is known as a
// new one even when it begins with the same first line as the old one (a
// log archived and started again on the same day).  A mark is the number
// of bytes the log held and the CRC-32 of those bytes; the log is the same
// one as long as it still begins with exactly those bytes.
//
// The marks live in the start directory beside KORVA.DAT, in "KORVA.LGM":
// records of 21 bytes, each a counted string of 12 (the reader's keyword),
// the size (32 bits) and the CRC-32 (32 bits), little-endian.  The file is
// replaced whole; a missing or damaged file holds no marks, and a reader
// without a mark goes by the first-line rule alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korva::run {

struct RunContext;

struct LogMark {
  std::uint32_t size = 0;  // bytes of the log covered
  std::uint32_t crc = 0;   // CRC-32 of those bytes
  friend bool operator==(const LogMark&, const LogMark&) = default;
};

struct LogCheck {
  // The log no longer holds what the reader read last time: it is smaller
  // than the mark, or its first bytes differ.  False without a mark.
  bool replaced = false;
  // The log as it is now, to be remembered once the reader has done with
  // it.  Nothing when the log cannot be read.
  std::optional<LogMark> now;
};

// Compares the log at `logPath` with the reader's mark.  A log that cannot
// be opened is not replaced (the reader reports the open itself); a read
// error ends the run (DosError).
[[nodiscard]] LogCheck checkLog(RunContext& ctx, std::string_view reader, std::string_view logPath);

// Stores the reader's mark (the other readers' marks are kept).  A write
// failure ends the run (DosError).
void rememberLog(RunContext& ctx, std::string_view reader, const LogMark& mark);

// The reader's stored mark, if any.
[[nodiscard]] std::optional<LogMark> storedLogMark(RunContext& ctx, std::string_view reader);

}  // namespace korva::run
