#include "korva/check/message_base_check.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "common/whole_file.h"
#include "korva/radata/hudson_records.h"

namespace korva::check {

namespace {

using namespace radata;

// MSGINFO.BBS's region lock that every program posting into a shared base
// takes.
constexpr std::uint64_t kLockOffset = 407;
// Together with the offset this covers bytes 407 to 814 of the file, counted from zero. The same
// two values must be used for locking and unlocking.
constexpr std::uint64_t kLockLength = 408;
constexpr platform::OpenMode kShared{platform::Access::kReadWrite, platform::Share::kDenyNone};

// One file of the base with its contents in memory. records() counts whole records only, so a
// partial tail has to be looked for through the remainder of the size.
struct BaseFile {
  std::string name;
  std::size_t recordSize;
  std::vector<std::uint8_t> bytes;
  bool present = false;
  [[nodiscard]] std::size_t records() const { return bytes.size() / recordSize; }
};

std::optional<std::vector<std::uint8_t>> readWhole(platform::FileSystem& files, const std::string& path) {
  auto file = files.open(path, kShared);
  if (!file) return std::nullopt;
  const std::uint64_t size = std::move((*file)->size()).orThrow("check/message_base_check:hudson-size");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  (*file)->readExact(bytes, "check/message_base_check:hudson-read");
  return bytes;
}

// Record i of a file that holds more than i whole records.
template <class Record>
Record recordAt(const BaseFile& f, std::size_t i) {
  // Decoding from an array of exactly kSize bytes gives the record itself, so there is no missing
  // case to handle. The caller must keep i below records().
  std::array<std::uint8_t, Record::kSize> whole{};
  std::copy_n(f.bytes.begin() + static_cast<std::ptrdiff_t>(i * Record::kSize), Record::kSize, whole.begin());
  return Record::decode(whole);
}

// Holds MSGINFO.BBS's region lock for a repair; nothing when another program
// holds it.
class BaseLock {
 public:
  // Gives up without waiting when the region is already locked. The file stays open inside the
  // returned object, because the lock belongs to that open file.
  static std::optional<BaseLock> take(platform::FileSystem& files, const std::string& infoPath) {
    auto file = files.open(infoPath, kShared);
    if (!file) return std::nullopt;
    if (!(*file)->lockRegion(kLockOffset, kLockLength)) return std::nullopt;
    return BaseLock(std::move(*file));
  }
  // A move leaves file_ null in the source, so its destructor does not unlock the region that the
  // new owner still holds.
  BaseLock(BaseLock&&) = default;
  BaseLock& operator=(BaseLock&&) = default;
  ~BaseLock() {
    if (file_) (void)file_->unlockRegion(kLockOffset, kLockLength);
  }
  platform::File& file() { return *file_; }

 private:
  explicit BaseLock(std::unique_ptr<platform::File> file) : file_(std::move(file)) {}
  std::unique_ptr<platform::File> file_;
};

void cutBack(platform::FileSystem& files, const std::string& directory, std::array<BaseFile*, 3> indexFiles,
             std::size_t count, CheckReport& report) {
  for (BaseFile* f : indexFiles) {
    if (f->bytes.size() == count * f->recordSize) continue;
    auto file = files.open(directory + f->name, kShared);
    if (!file) continue;
    (*file)->truncate(count * f->recordSize).orThrow("check/message_base_check:hudson-cut");
    (*file)->flush().orThrow("check/message_base_check:hudson-cut-flush");
    f->bytes.resize(count * f->recordSize);
    report.repaired(f->name + " cut back to " + std::to_string(count) + " records");
  }
}

// MSGIDX.BBS again from MSGHDR.BBS, which holds each message's number and
// area too: record i takes the header's number and area where it differs
// from them, as long as the header and MSGTOIDX.BBS name the same
// addressee (a header that does not is no better witness).  An index
// record marked deleted (number FFFFh) stays.  The index gets as many
// records as MSGTOIDX.BBS and MSGHDR.BBS both hold and is replaced whole.
void rebuildIndex(platform::FileSystem& files, const std::string& directory, BaseFile& index,
                  const BaseFile& toIndex, const BaseFile& headers, CheckReport& report) {
  constexpr std::uint16_t kDeleted = 0xFFFF;
  const std::size_t count = std::min(toIndex.records(), headers.records());
  std::vector<std::uint8_t> bytes(count * MessageIndexRecord::kSize);
  std::size_t changed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto hdr = recordAt<MessageHeaderRecord>(headers, i);
    const auto to = recordAt<MessageToIndexRecord>(toIndex, i);
    std::optional<MessageIndexRecord> old;
    if (i < index.records()) old = recordAt<MessageIndexRecord>(index, i);
    MessageIndexRecord entry = old.value_or(MessageIndexRecord{hdr.number, hdr.area});
    const bool agrees =
        old && ((old->number == hdr.number && old->area == hdr.area) || old->number == kDeleted);
    if (!agrees && hdr.to.text() == to.to.text()) {
      entry = MessageIndexRecord{hdr.number, hdr.area};
      ++changed;
    }
    const auto encoded = entry.encode();
    std::copy(encoded.begin(), encoded.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(i * encoded.size()));
  }
  if (changed == 0) return;
  report.finding("Message base: MSGIDX.BBS disagrees with MSGHDR.BBS in " + std::to_string(changed) +
                 " records");
  writeFileWhole(files, directory + index.name, bytes, ".$MI", "check/message_base_check:hudson-index");
  index.bytes = std::move(bytes);
  report.repaired("MSGIDX.BBS rebuilt from MSGHDR.BBS (" + std::to_string(changed) + " records)");
}

// The five files of a Hudson base, as read.
struct MessageBase {
  BaseFile info{"MSGINFO.BBS", MessageInfoRecord::kSize, {}};
  BaseFile index{"MSGIDX.BBS", MessageIndexRecord::kSize, {}};
  BaseFile toIndex{"MSGTOIDX.BBS", MessageToIndexRecord::kSize, {}};
  BaseFile headers{"MSGHDR.BBS", MessageHeaderRecord::kSize, {}};
  BaseFile text{"MSGTXT.BBS", MessageTextRecord::kSize, {}};

  [[nodiscard]] std::array<BaseFile*, 5> all() { return {&info, &index, &toIndex, &headers, &text}; }
};

// Reads every file of the base that exists; false when none does (the board
// keeps no Hudson base).
bool readBase(platform::FileSystem& files, const std::string& directory, MessageBase& base,
              CheckReport& report) {
  bool any = false;
  for (BaseFile* f : base.all()) {
    if (!files.exists(directory + f->name)) continue;
    auto bytes = readWhole(files, directory + f->name);
    if (!bytes) {
      report.finding("Message base: " + directory + f->name + " cannot be opened");
      continue;
    }
    f->bytes = std::move(*bytes);
    f->present = true;
    any = true;
  }
  return any;
}

void reportMissingAndPartialFiles(const std::string& directory, MessageBase& base, CheckReport& report) {
  for (BaseFile* f : base.all()) {
    if (!f->present)
      report.finding("Message base: " + directory + f->name + " is missing");
    else if (f->bytes.size() % f->recordSize)
      report.finding("Message base: " + f->name + " ends in a partial record (" +
                     std::to_string(f->bytes.size()) + " bytes)");
  }
}

// The three index-type files hold the same number of whole records; with the
// lock they are cut back to the count they share.  Returns that count.
std::size_t checkRecordCounts(platform::FileSystem& files, const std::string& directory, MessageBase& base,
                              bool repairing, CheckReport& report) {
  BaseFile& index = base.index;
  BaseFile& toIndex = base.toIndex;
  BaseFile& headers = base.headers;
  const std::size_t common = std::min({index.records(), toIndex.records(), headers.records()});
  if (index.records() != common || toIndex.records() != common || headers.records() != common ||
      index.bytes.size() % index.recordSize || toIndex.bytes.size() % toIndex.recordSize ||
      headers.bytes.size() % headers.recordSize) {
    if (index.records() != toIndex.records() || index.records() != headers.records())
      report.finding("Message base: MSGIDX.BBS holds " + std::to_string(index.records()) +
                     " records, MSGTOIDX.BBS " + std::to_string(toIndex.records()) + ", MSGHDR.BBS " +
                     std::to_string(headers.records()));
    if (repairing) cutBack(files, directory, {&index, &toIndex, &headers}, common, report);
  }
  return common;
}

// What the walk over the index finds for the counters.
struct IndexTally {
  std::map<unsigned, std::uint16_t> perArea;
  std::uint16_t highest = 0;
};

// Walks the first `common` records of the index-type files: numbers rise,
// the three files describe the same message, each text lies inside
// MSGTXT.BBS.  The first three findings of each kind are reported one by one.
IndexTally walkIndex(const MessageBase& base, std::size_t common, CheckReport& report) {
  const std::size_t textRecords = base.text.records();
  IndexTally tally;
  std::optional<std::uint16_t> previous;
  std::size_t disorder = 0, mismatched = 0, outside = 0;
  for (std::size_t i = 0; i < common; ++i) {
    const auto idx = recordAt<MessageIndexRecord>(base.index, i);
    const auto to = recordAt<MessageToIndexRecord>(base.toIndex, i);
    const auto hdr = recordAt<MessageHeaderRecord>(base.headers, i);
    if (previous && idx.number <= *previous && ++disorder <= 3)
      report.finding("Message base: message number " + std::to_string(idx.number) + " at index record " +
                     std::to_string(i + 1) + " does not rise above " + std::to_string(*previous));
    previous = idx.number;
    tally.highest = std::max(tally.highest, idx.number);
    if (idx.area >= 1 && idx.area <= kHudsonAreas) ++tally.perArea[idx.area];
    if ((hdr.number != idx.number || hdr.area != idx.area || hdr.to.text() != to.to.text()) &&
        ++mismatched <= 3)
      report.finding("Message base: record " + std::to_string(i + 1) +
                     " of MSGIDX.BBS, MSGTOIDX.BBS and MSGHDR.BBS " + "describe different messages");
    if (std::size_t{hdr.firstTextRecord} + hdr.textRecords > textRecords && ++outside <= 3)
      report.finding("Message base: text of message " + std::to_string(hdr.number) + " (records " +
                     std::to_string(hdr.firstTextRecord) + " to " +
                     std::to_string(std::size_t{hdr.firstTextRecord} + hdr.textRecords - 1) +
                     ") lies past the end of MSGTXT.BBS (" + std::to_string(textRecords) + " records)");
  }
  for (auto [count, what] : {std::pair{disorder, "numbers that do not rise"},
                             std::pair{mismatched, "records that describe different messages"},
                             std::pair{outside, "texts past the end of MSGTXT.BBS"}})
    if (count > 3) report.finding("Message base: " + std::to_string(count - 3) + " more " + what);
  return tally;
}

// MSGINFO.BBS's counters as the index gives them, each difference from the
// stored ones reported.
MessageInfoRecord checkCounters(const MessageInfoRecord& counters, IndexTally& tally, std::size_t common,
                                CheckReport& report) {
  MessageInfoRecord expected = counters;
  expected.totalMessages = static_cast<std::uint16_t>(common);
  expected.highMessage = std::max(counters.highMessage, tally.highest);
  for (unsigned b = 1; b <= kHudsonAreas; ++b) expected.areaMessages[b - 1] = tally.perArea[b];
  if (counters.highMessage < tally.highest)
    report.finding("Message base: MSGINFO.BBS's high number " + std::to_string(counters.highMessage) +
                   " lies below the highest message " + std::to_string(tally.highest));
  if (counters.totalMessages != expected.totalMessages)
    report.finding("Message base: MSGINFO.BBS counts " + std::to_string(counters.totalMessages) +
                   " messages, the index holds " + std::to_string(common));
  std::size_t areasOff = 0;
  for (unsigned b = 1; b <= kHudsonAreas; ++b)
    if (counters.areaMessages[b - 1] != expected.areaMessages[b - 1] && ++areasOff <= 3)
      report.finding("Message base: MSGINFO.BBS counts " + std::to_string(counters.areaMessages[b - 1]) +
                     " messages in area " + std::to_string(b) + ", the index " +
                     std::to_string(expected.areaMessages[b - 1]));
  if (areasOff > 3)
    report.finding("Message base: " + std::to_string(areasOff - 3) + " more areas counted wrong");
  return expected;
}

// Writes the recomputed counters over MSGINFO.BBS's record, under the lock.
void rewriteCounters(BaseLock& lock, const MessageInfoRecord& expected, CheckReport& report) {
  const auto bytes = expected.encode();
  lock.file().seek(0).orThrow("check/message_base_check:hudson-info-seek");
  lock.file().writeAll(bytes, "check/message_base_check:hudson-info-write");
  lock.file().flush().orThrow("check/message_base_check:hudson-info-flush");
  report.repaired("MSGINFO.BBS counters recomputed from the index");
}

}  // namespace

void checkMessageBase(platform::FileSystem& files, const std::string& directory, bool repair,
                      CheckReport& report) {
  MessageBase base;
  if (!readBase(files, directory, base, report)) return;
  reportMissingAndPartialFiles(directory, base, report);
  const auto storedCounters = base.info.present ? MessageInfoRecord::decode(base.info.bytes) : std::nullopt;
  if (!storedCounters) {
    if (base.info.present) report.finding("Message base: MSGINFO.BBS is shorter than its record");
    return;
  }

  std::optional<BaseLock> lock;
  if (repair) {
    lock = BaseLock::take(files, directory + base.info.name);
    if (!lock) report.finding("Message base: in use by another program, not repaired");
  }

  // The index first, so that the counters are recomputed from a sound one.
  if (lock) rebuildIndex(files, directory, base.index, base.toIndex, base.headers, report);
  const std::size_t common = checkRecordCounts(files, directory, base, lock.has_value(), report);
  IndexTally tally = walkIndex(base, common, report);
  const MessageInfoRecord expected = checkCounters(*storedCounters, tally, common, report);
  if (lock && !(expected == *storedCounters)) rewriteCounters(*lock, expected, report);
}

}  // namespace korva::check
