/*
 * Tells whether a log still begins with the bytes a reader saw last time, and stores how far that
 * reader got. The check reads the log once from start to end, taking the CRC at the old mark's
 * size on the way and the CRC of the whole log at the end. The first decides whether the log was
 * replaced; the second becomes the new mark. Storing a mark rewrites the whole marks file under
 * the update's lock.
 */
#include "korva/run/log_marks.h"

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/whole_file.h"
#include "encoding/bytes.h"
#include "encoding/counted_string.h"
#include "korva/radata/crc.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "platform/dos_error.h"

namespace korva::run {
namespace {

constexpr std::size_t kRecordSize = 21;
// The counted string of 12 takes 13 bytes with its length byte, so the size is at 13, the CRC at
// 13 + 4 = 17 and the record ends at 21.
constexpr std::size_t kSizeAt = 13;
constexpr std::size_t kCrcAt = 17;
// Both the starting value of the running CRC and the mask applied at the end. Marks hold the
// masked value, so a running CRC must be masked before it is compared or stored.
constexpr std::uint32_t kCrcStart = 0xFFFFFFFFu;

std::string marksPath(RunContext& ctx) { return joinPath(ctx.startDirectory, "KORVA.LGM"); }

std::map<std::string, LogMark> marksIn(std::span<const std::uint8_t> bytes) {
  std::map<std::string, LogMark> marks;
  // An incomplete record at the end is ignored: 50 bytes give two records and 8 unused bytes.
  // Records without a name are skipped, and of two with the same name the later one wins.
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    const std::string reader = CountedString<12>::decode(bytes, at).text();
    if (!reader.empty()) marks[reader] = {decodeU32(bytes, at + kSizeAt), decodeU32(bytes, at + kCrcAt)};
  }
  return marks;
}

std::map<std::string, LogMark> readMarks(RunContext& ctx) {
  auto file = ctx.files().open(marksPath(ctx), {platform::Access::kRead, platform::Share::kDenyNone});
  if (!file) return {};
  std::vector<std::uint8_t> bytes(kRecordSize * 64);
  auto got = (*file)->read(bytes);
  if (!got) platform::throwDosError(got.code(), "run/log_marks:read", "reading", (*file)->dosPath());
  bytes.resize(*got);
  return marksIn(bytes);
}

}  // namespace

std::optional<LogMark> storedLogMark(RunContext& ctx, std::string_view reader) {
  const auto marks = readMarks(ctx);
  auto it = marks.find(std::string(reader));
  if (it == marks.end()) return std::nullopt;
  return it->second;
}

LogCheck checkLog(RunContext& ctx, std::string_view reader, std::string_view logPath) {
  LogCheck check;
  const std::optional<LogMark> before = storedLogMark(ctx, reader);
  auto file = ctx.files().open(logPath, {platform::Access::kRead, platform::Share::kDenyNone});
  if (!file) return check;
  std::uint32_t crc = kCrcStart;
  std::uint64_t size = 0;
  std::optional<std::uint32_t> crcAtMark;
  // A mark of size 0 is reached before any byte is read. Without this, a log that is still empty
  // would never enter the loop body past the break, and would count as replaced.
  if (before && before->size == 0) crcAtMark = crc;
  std::vector<std::uint8_t> block(1 << 17);
  for (;;) {
    auto got = (*file)->read(block);
    if (!got) platform::throwDosError(got.code(), "run/log_marks:read-log", "reading", logPath);
    if (*got == 0) break;
    std::span<const std::uint8_t> bytes(block.data(), *got);
    // The block that reaches the mark is split there. With a mark at 200000 and full blocks of
    // 131072 bytes, the second block gives upTo = 68928; the CRC is noted after those bytes and
    // goes on over the rest. The subtraction cannot go below zero, because `size` stays under the
    // mark until this branch has run.
    if (before && !crcAtMark && size + bytes.size() >= before->size) {
      const std::size_t upTo = static_cast<std::size_t>(before->size - size);
      crc = radata::crc32Update(crc, bytes.first(upTo));
      crcAtMark = crc;
      bytes = bytes.subspan(upTo);
      size += upTo;
    }
    crc = radata::crc32Update(crc, bytes);
    size += bytes.size();
  }
  (void)(*file)->close();
  // No CRC at the mark means the log ended before reaching it, so it is shorter than last time.
  if (before) check.replaced = !crcAtMark || (*crcAtMark ^ kCrcStart) != before->crc;
  // A mark's size has 32 bits, so a log of more than 4294967295 bytes gets no new mark.
  if (size <= 0xFFFFFFFFu) check.now = LogMark{static_cast<std::uint32_t>(size), crc ^ kCrcStart};
  return check;
}

void rememberLog(RunContext& ctx, std::string_view reader, const LogMark& mark) {
  // Read again under the lock of the update, so that another copy
  // remembering its mark at the same moment keeps it.
  const auto stored = updateFileWhole(
      ctx.files(), ctx.platform.clock, marksPath(ctx),
      [&](std::span<const std::uint8_t> present) {
        // The same limit of 64 records as in readMarks.
        auto marks = marksIn(present.first(std::min(present.size(), kRecordSize * 64)));
        marks[std::string(reader)] = mark;
        std::vector<std::uint8_t> bytes(marks.size() * kRecordSize);
        std::size_t at = 0;
        for (const auto& [name, m] : marks) {
          CountedString<12>(name).encode(bytes, at);
          encodeU32(bytes, at + kSizeAt, m.size);
          encodeU32(bytes, at + kCrcAt, m.crc);
          at += kRecordSize;
        }
        return bytes;
      },
      ".$LG", "run/log_marks:write");
  stored.orThrow("run/log_marks:lock");
}

}  // namespace korva::run
