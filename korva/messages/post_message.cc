#include "korva/messages/post_message.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/text.h"
#include "korva/messages/message_text.h"
#include "korva/radata/hudson_records.h"
#include "korva/radata/message_area_record.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "platform/dos_error.h"

namespace korva::messages {
namespace {

using platform::File;
using radata::MessageHeaderRecord;
using radata::MessageIndexRecord;
using radata::MessageInfoRecord;
using radata::MessageTextRecord;
using radata::MessageToIndexRecord;

// The region of MSGINFO.BBS that every program writing the base locks.
constexpr std::uint64_t kLockOffset = 407;
constexpr std::uint64_t kLockLength = 408;

// The base is full with more header records than this ...
constexpr std::uint64_t kMostHeaderRecords = 32766;
// ... or with this many text records (the largest record number is a word).
constexpr std::uint64_t kTextRecordLimit = 65535;
constexpr std::uint16_t kHighestMessageNumber = 65535;

// DOS's "invalid function", which a lock call gets from a DOS without
// region locks.
constexpr std::uint16_t kInvalidFunction = 1;

constexpr const char* kSemaphoreName = "mbunlock.now";

// How long a lock that another writer holds is waited for: 50 tries, 100 ms
// apart.
constexpr int kLockAttempts = 50;
constexpr int kLockPauseMs = 100;

// The key of the log lines: the text file's name without directory and
// extension.
std::string logKey(std::string_view textFilePath) {
  std::string name = fileNamePart(textFilePath);
  const auto dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::vector<std::uint8_t> readWholeFile(platform::FileSystem& fs, const std::string& path) {
  auto file = fs.open(path, {platform::Access::kRead, platform::Share::kDenyNone})
                  .orThrow("messages/post_message:open-text");
  std::vector<std::uint8_t> content;
  std::array<std::uint8_t, 4096> block{};
  for (;;) {
    const std::size_t n = file->read(block).orThrow("messages/post_message:read-text");
    if (n == 0) break;
    content.insert(content.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return content;
}

// The type byte of MESSAGES.RA's record for the area, looked for in the
// RemoteAccess system directory and then in the start directory.
std::uint8_t areaType(run::RunContext& ctx, int area) {
  std::string path = ctx.raDirectory + "messages.ra";
  if (!ctx.files().exists(path)) path = withBackslash(ctx.startDirectory) + "messages.ra";
  auto file = ctx.files()
                  .open(path, {platform::Access::kRead, platform::Share::kDenyNone})
                  .orThrow("messages/post_message:open-areas");
  file->seek(static_cast<std::uint64_t>(area - 1) * radata::MessageAreaRecord::kSize)
      .orThrow("messages/post_message:seek-areas");
  std::array<std::uint8_t, radata::MessageAreaRecord::kSize> record{};
  file->readExact(record, "messages/post_message:read-areas");
  return radata::MessageAreaRecord::decode(record).areaType;
}

template <class Record>
void writeRecordAt(File& file, std::uint64_t index, const Record& record, platform::ErrorTag tag) {
  file.seek(index * Record::kSize).orThrow(tag);
  file.writeAll(record.encode(), tag);
}

struct IndexFile {
  const char* name;
  std::size_t recordSize;
  std::unique_ptr<File> file;
  std::uint64_t size = 0;
};

// The counters of the first `messages` index records: the count, the count
// per area and the highest number (never lowered).
void recountFromIndex(File& index, std::uint64_t messages, MessageInfoRecord& counters) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(messages) * MessageIndexRecord::kSize);
  index.seek(0).orThrow("messages/post_message:seek-index");
  index.readExact(bytes, "messages/post_message:read-index");
  counters.totalMessages = static_cast<std::uint16_t>(messages);
  counters.areaMessages.fill(0);
  for (std::size_t i = 0; i < messages; ++i) {
    std::array<std::uint8_t, MessageIndexRecord::kSize> record{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * MessageIndexRecord::kSize), record.size(),
                record.begin());
    const MessageIndexRecord entry = MessageIndexRecord::decode(record);
    counters.highMessage = std::max(counters.highMessage, entry.number);
    if (entry.area >= 1 && entry.area <= radata::kHudsonAreas) ++counters.areaMessages[entry.area - 1u];
  }
}

// The size step's findings, kept for the write step.
struct Plan {
  std::uint64_t messages = 0;   // whole records that all three index files hold
  std::uint64_t firstText = 0;  // MSGTXT.BBS's records before the message's text
  MessageInfoRecord counters;
  std::uint16_t number = 0;
};

std::unique_ptr<File> openForReading(run::RunContext& ctx, const std::string& path) {
  return ctx.files()
      .open(path, {platform::Access::kRead, platform::Share::kDenyNone})
      .orThrow("messages/post_message:open-find");
}

template <class Record>
std::optional<Record> readRecordAt(File& file, std::uint64_t index) {
  std::array<std::uint8_t, Record::kSize> bytes{};
  file.seek(index * Record::kSize).orThrow("messages/post_message:seek-find");
  if (file.read(bytes).orThrow("messages/post_message:read-find") != bytes.size()) return std::nullopt;
  return Record::decode(bytes);
}

}  // namespace

struct BaseHold::Parts {
  IndexFile toIndex;
  IndexFile headers;
  std::unique_ptr<File> texts;
  IndexFile index;
  Plan plan;
};

std::optional<PreparedPost> preparePost(run::RunContext& ctx, std::string_view textFilePath,
                                        std::string_view to, std::string_view from, std::string_view subject,
                                        int area) {
  PreparedPost post;
  post.key = logKey(textFilePath);
  const std::string lead = "! (" + post.key + ") ";
  const std::string textPath(textFilePath);
  if (to.empty()) {
    run::logLine(ctx, lead + "No addressee for " + textPath + ", nothing posted");
    return std::nullopt;
  }
  if (area < 1 || area > static_cast<int>(radata::kHudsonAreas)) {
    run::logLine(ctx, lead + "Invalid message area " + std::to_string(area) + ", nothing posted");
    return std::nullopt;
  }
  if (!ctx.files().exists(textPath)) {
    run::logLine(ctx, lead + "Could not find " + textPath);
    return std::nullopt;
  }
  post.text = messageTextRecords(messageTextStream(readWholeFile(ctx.files(), textPath)));
  post.areaType = areaType(ctx, area);
  post.to = std::string(to);
  post.from = std::string(from);
  post.subject = std::string(subject);
  post.area = area;
  return post;
}

BaseHold::BaseHold(Key /*unused*/, run::RunContext& ctx, std::string key)
    : ctx_(ctx), key_(std::move(key)), directory_(ctx.configRa.messageBasePath.text()) {}

BaseHold::~BaseHold() { release(); }

std::unique_ptr<BaseHold> BaseHold::take(run::RunContext& ctx, std::string_view key, bool quiet) {
  auto hold = std::make_unique<BaseHold>(Key{}, ctx, std::string(key));
  auto opened = ctx.files().open(hold->directory_ + "MSGINFO.BBS");
  if (!opened) {
    if (!quiet) run::logLine(ctx, "! (" + hold->key_ + ") Error opening " + hold->directory_ + "MSGINFO.BBS");
    return nullptr;
  }
  hold->info_ = std::move(*opened);
  if (!hold->lock(quiet)) return nullptr;
  return hold;
}

// The region lock is taken for every post, shared base or not: another
// copy of this program or another writer may post at the same moment,
// and no reader of the base is kept out by it.  A lock that another
// writer holds is tried again for a few seconds.  The semaphore file is
// the shared base's alone.
bool BaseHold::lock(bool quiet) {
  const std::string lead = "! (" + key_ + ") ";
  if (ctx_.configRa.messageBaseShared != 0) {
    auto made = ctx_.files().create(directory_ + kSemaphoreName).orThrow("messages/post_message:semaphore");
    semaphore_ = true;
    made->close().orThrow("messages/post_message:semaphore-2");
  }
  std::uint16_t code = run::lockRegion(*info_, kLockOffset, kLockLength).code();
  for (int attempt = 1; code == platform::dos::kLockViolation && attempt < kLockAttempts; ++attempt) {
    ctx_.platform.clock.pause(kLockPauseMs);
    code = run::lockRegion(*info_, kLockOffset, kLockLength).code();
  }
  locked_ = code == 0;
  if (locked_ || quiet) return locked_;
  if (code == kInvalidFunction)
    run::logLine(ctx_, lead + "Error: Invalid use of MSDOS function - Weird DOS");
  else if (code == platform::dos::kInvalidHandle)
    run::logLine(ctx_, lead + "Error: Invalid file handle - " + directory_ + "MSGINFO.BBS");
  else if (code == platform::dos::kLockViolation)
    run::logLine(ctx_, lead + "Message base in use by another program.  Denied access");
  else
    run::logLine(ctx_, lead + "Error: Could not lock " + directory_ + "MSGINFO.BBS - Error code " +
                           std::to_string(code));
  return false;
}

void BaseHold::release() {
  if (locked_) run::unlockRegion(*info_, kLockOffset, kLockLength);
  locked_ = false;
  if (semaphore_) (void)ctx_.files().remove(directory_ + kSemaphoreName);
  semaphore_ = false;
}

std::optional<std::uint16_t> BaseHold::size(const PreparedPost& post) {
  const std::string lead = "! (" + key_ + ") ";
  auto openPart = [&](const char* name) -> std::unique_ptr<File> {
    auto o = ctx_.files().open(directory_ + name);
    if (!o) {
      run::logLine(ctx_, lead + "Error opening " + directory_ + name);
      return nullptr;
    }
    return std::move(*o);
  };
  // Opened in this order, so that the first that fails is the one named.
  auto parts = std::make_unique<Parts>();
  parts->toIndex = {"MSGTOIDX.BBS", MessageToIndexRecord::kSize, openPart("MSGTOIDX.BBS")};
  if (!parts->toIndex.file) return std::nullopt;
  parts->headers = {"MSGHDR.BBS", MessageHeaderRecord::kSize, openPart("MSGHDR.BBS")};
  if (!parts->headers.file) return std::nullopt;
  parts->texts = openPart("MSGTXT.BBS");
  if (!parts->texts) return std::nullopt;
  parts->index = {"MSGIDX.BBS", MessageIndexRecord::kSize, openPart("MSGIDX.BBS")};
  if (!parts->index.file) return std::nullopt;

  // Record n of the three index-type files describes message n; a posting
  // that died part way (here or in another program) may have left one of
  // them longer, or a part of a record.  The smallest whole count holds.
  Plan& plan = parts->plan;
  IndexFile* const indexFiles[] = {&parts->toIndex, &parts->headers, &parts->index};
  plan.messages = UINT64_MAX;
  for (IndexFile* f : indexFiles) {
    f->size = f->file->size().orThrow("messages/post_message:size");
    plan.messages = std::min(plan.messages, f->size / f->recordSize);
  }
  plan.firstText = parts->texts->size().orThrow("messages/post_message:size-2") / MessageTextRecord::kSize;

  std::array<std::uint8_t, MessageInfoRecord::kSize> infoBytes{};
  info_->seek(0).orThrow("messages/post_message:seek-info");
  info_->readExact(infoBytes, "messages/post_message:read-info");
  plan.counters = MessageInfoRecord::decode(infoBytes);

  if (parts->headers.size / MessageHeaderRecord::kSize > kMostHeaderRecords ||
      plan.firstText >= kTextRecordLimit || plan.firstText + post.text.size() > kTextRecordLimit ||
      plan.counters.highMessage >= kHighestMessageNumber) {
    run::logLine(ctx_, lead + "Hudson Message Base full!");
    return std::nullopt;
  }

  bool cut = false;
  for (IndexFile* f : indexFiles) {
    const std::uint64_t whole = plan.messages * f->recordSize;
    if (f->size == whole) continue;
    f->file->truncate(whole).orThrow("messages/post_message:cut");
    cut = true;
  }
  if (cut)
    run::logLine(ctx_, lead + "Message base index files of unequal length cut back to " +
                           std::to_string(plan.messages) + " messages");
  // A post that died after the counters were raised (here or in another
  // program) left them above what the index holds: after a cut, or when
  // they count more messages than there are, they are recomputed from the
  // index as the checker's repair does.
  if (cut || plan.counters.totalMessages > plan.messages) {
    const MessageInfoRecord stored = plan.counters;
    recountFromIndex(*parts->index.file, plan.messages, plan.counters);
    if (!(plan.counters == stored))
      run::logLine(ctx_, lead + "MSGINFO.BBS counters brought into agreement with the index: " +
                             std::to_string(stored.totalMessages) + " messages counted, " +
                             std::to_string(plan.messages) + " in the index");
  }
  plan.number = static_cast<std::uint16_t>(plan.counters.highMessage + 1);
  parts_ = std::move(parts);
  return parts_->plan.number;
}

void BaseHold::write(const PreparedPost& post) {
  Parts& parts = *parts_;
  Plan& plan = parts.plan;
  MessageInfoRecord& counters = plan.counters;
  counters.highMessage = plan.number;
  ++counters.totalMessages;
  ++counters.areaMessages[static_cast<std::size_t>(post.area - 1)];
  info_->seek(0).orThrow("messages/post_message:seek-info-2");
  info_->writeAll(counters.encode(), "messages/post_message:write-info");

  MessageToIndexRecord addressee;
  addressee.to.assign(post.to);
  writeRecordAt(*parts.toIndex.file, plan.messages, addressee, "messages/post_message:write-toidx");

  std::vector<std::uint8_t> textBytes(post.text.size() * MessageTextRecord::kSize);
  for (std::size_t i = 0; i < post.text.size(); ++i)
    post.text[i].encode(std::span(textBytes).subspan(i * MessageTextRecord::kSize, MessageTextRecord::kSize));
  parts.texts->seek(plan.firstText * MessageTextRecord::kSize).orThrow("messages/post_message:seek-text");
  parts.texts->writeAll(textBytes, "messages/post_message:write-text");

  const DateTime now = ctx_.platform.clock.now();
  MessageHeaderRecord header;
  header.number = plan.number;
  header.firstTextRecord = static_cast<std::uint16_t>(plan.firstText);
  header.textRecords = static_cast<std::uint16_t>(post.text.size());
  header.attribute = post.areaType == 2 ? MessageHeaderRecord::kPostedAttributeAreaType2
                                        : MessageHeaderRecord::kPostedAttribute;
  header.area = static_cast<std::uint8_t>(post.area);
  header.time.assign(twoDigits(static_cast<unsigned>(now.hour)) + ":" +
                     twoDigits(static_cast<unsigned>(now.minute)));
  header.date.assign(run::dateText(now));
  header.to.assign(post.to);
  header.from.assign(post.from);
  header.subject.assign(post.subject);
  writeRecordAt(*parts.headers.file, plan.messages, header, "messages/post_message:write-header");

  MessageIndexRecord entry;
  entry.number = plan.number;
  entry.area = static_cast<std::uint8_t>(post.area);
  writeRecordAt(*parts.index.file, plan.messages, entry, "messages/post_message:write-index");

  // Everything is on disk before another program may take the lock.
  for (File* f : {info_.get(), parts.toIndex.file.get(), parts.texts.get(), parts.headers.file.get(),
                  parts.index.file.get()})
    f->flush().orThrow("messages/post_message:flush");
}

bool BaseHold::holdsMessage(std::uint16_t number, std::string_view to) {
  MessageToIndexRecord wanted;
  wanted.to.assign(to);
  auto index = openForReading(ctx_, directory_ + "MSGIDX.BBS");
  auto toIndex = openForReading(ctx_, directory_ + "MSGTOIDX.BBS");
  auto headers = openForReading(ctx_, directory_ + "MSGHDR.BBS");
  auto texts = openForReading(ctx_, directory_ + "MSGTXT.BBS");
  const std::uint64_t messages =
      std::min({index->size().orThrow("messages/post_message:size-5") / MessageIndexRecord::kSize,
                toIndex->size().orThrow("messages/post_message:size-6") / MessageToIndexRecord::kSize,
                headers->size().orThrow("messages/post_message:size-3") / MessageHeaderRecord::kSize});
  const std::uint64_t textRecords =
      texts->size().orThrow("messages/post_message:size-4") / MessageTextRecord::kSize;
  std::vector<std::uint8_t> numbers(static_cast<std::size_t>(messages) * MessageIndexRecord::kSize);
  index->readExact(numbers, "messages/post_message:read-find-2");
  // The message sought is as a rule the last; the index is searched from
  // its end.
  for (std::uint64_t p = messages; p-- > 0;) {
    const auto entry = MessageIndexRecord::decode(std::span<const std::uint8_t>(numbers).subspan(
        static_cast<std::size_t>(p) * MessageIndexRecord::kSize));
    if (!entry || entry->number != number) continue;
    const auto header = readRecordAt<MessageHeaderRecord>(*headers, p);
    const auto addressee = readRecordAt<MessageToIndexRecord>(*toIndex, p);
    return header && addressee && header->number == number && header->to.text() == wanted.to.text() &&
           addressee->to.text() == wanted.to.text() &&
           std::uint64_t{header->firstTextRecord} + header->textRecords <= textRecords;
  }
  return false;
}

void BaseHold::finish() {
  release();
  if (parts_)
    for (File* f : {parts_->toIndex.file.get(), parts_->headers.file.get(), parts_->texts.get(),
                    parts_->index.file.get()})
      f->close().orThrow("messages/post_message:close");
  parts_.reset();
  info_->close().orThrow("messages/post_message:close-2");
}

bool postMessage(run::RunContext& ctx, std::string_view textFilePath, std::string_view to,
                 std::string_view from, std::string_view subject, int area) {
  const std::optional<PreparedPost> post = preparePost(ctx, textFilePath, to, from, subject, area);
  if (!post) return false;
  const std::unique_ptr<BaseHold> hold = BaseHold::take(ctx, post->key);
  if (!hold || !hold->size(*post)) return false;
  hold->write(*post);
  hold->finish();
  return true;
}

}  // namespace korva::messages
