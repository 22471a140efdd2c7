/*
 * Keeps archive paths on the disk as fixed-size records and in memory as a set for lookups.
 * Loading and recording both go through readRecords and writeRecords, so they share one layout.
 * Recording reads the file afresh and replaces it, but an AlarmList loaded earlier goes on
 * answering from its own set.
 */
#include "korva/outside/alarm_list.h"

#include <vector>

#include "common/whole_file.h"
#include "encoding/counted_string.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"

namespace korva::external {
namespace {

constexpr std::size_t kRecordSize = 256;
using AlarmRecord = CountedString<255>;

std::string alarmListPath(run::RunContext& ctx) {
  return run::joinPath(ctx.configuration.systemPath.text(), "KORVA.ALM");
}

// The whole records of the list, in order; empty when there is none.
std::vector<std::string> readRecords(run::RunContext& ctx) {
  const std::string path = alarmListPath(ctx);
  std::vector<std::string> records;
  auto file = ctx.files().open(path, {platform::Access::kRead, platform::Share::kDenyNone});
  if (!file) {
    // Other failures must not pass for an empty list: recordAlarm would then replace the whole
    // file with its one new record.
    if (file.code() == platform::dos::kFileNotFound || file.code() == platform::dos::kPathNotFound)
      return records;
    platform::throwDosError(file.code(), "external/alarm_list:open", "opening", path);
  }
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> block(kRecordSize * 64);
  for (;;) {
    auto got = (*file)->read(block);
    if (!got) platform::throwDosError(got.code(), "external/alarm_list:read", "reading", path);
    if (*got == 0) break;
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got));
  }
  // Split only after the loop, as a read may end inside a record. Of 600 bytes, the records at 0
  // and 256 are taken and the last 88 bytes left.
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    std::string text = AlarmRecord::decode(bytes, at).text();
    if (!text.empty()) records.push_back(std::move(text));
  }
  return records;
}

void writeRecords(run::RunContext& ctx, const std::vector<std::string>& records) {
  std::vector<std::uint8_t> bytes(records.size() * kRecordSize);
  for (std::size_t i = 0; i < records.size(); ++i) AlarmRecord(records[i]).encode(bytes, i * kRecordSize);
  writeFileWhole(ctx.files(), alarmListPath(ctx), bytes, ".$AL", "external/alarm_list:write");
}

}  // namespace

AlarmList AlarmList::load(run::RunContext& ctx) {
  AlarmList list;
  const std::vector<std::string> records = readRecords(ctx);
  std::vector<std::string> kept;
  for (const std::string& path : records) {
    if (!ctx.files().exists(path) || list.paths_.count(path) != 0) continue;
    list.paths_.insert(path);
    kept.push_back(path);
  }
  auto size = ctx.files().stat(alarmListPath(ctx));
  // The length also tells of blank or torn records that readRecords passed over: two live ones in
  // 600 bytes match in count, but 600 is not 512. Without a file, stat fails and none is made.
  if (size && (kept.size() != records.size() || size->size != records.size() * kRecordSize))
    writeRecords(ctx, kept);
  return list;
}

bool AlarmList::contains(std::string_view path) const { return paths_.count(platform::dosUpper(path)) != 0; }

void recordAlarm(run::RunContext& ctx, std::string_view path) {
  // contains looks up capitals, and load keeps records as they stand.
  const std::string upper = platform::dosUpper(path);
  std::vector<std::string> records = readRecords(ctx);
  for (const std::string& r : records)
    if (r == upper) return;
  records.push_back(upper);
  writeRecords(ctx, records);
}

}  // namespace korva::external
