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

// The files, the semaphore and the lock of one posting.  Whatever way the
// posting ends, the lock is released and the semaphore removed; the files
// close with the object.
class BaseSession {
 public:
  BaseSession(run::RunContext& ctx, std::string directory) : ctx_(ctx), directory_(std::move(directory)) {}
  BaseSession(const BaseSession&) = delete;
  BaseSession& operator=(const BaseSession&) = delete;
  ~BaseSession() { release(); }

  [[nodiscard]] std::string path(std::string_view name) const { return directory_ + std::string(name); }

  void createSemaphore() {
    auto made = ctx_.files().create(path(kSemaphoreName)).orThrow("messages/post_message:semaphore-1");
    semaphore_ = true;
    made->close().orThrow("messages/post_message:semaphore-2");
  }

  // MSGINFO.BBS, which carries the lock; it closes after the lock is
  // released.
  std::unique_ptr<File> info;

  [[nodiscard]] std::uint16_t lock() {
    const std::uint16_t code = run::lockRegion(*info, kLockOffset, kLockLength);
    locked_ = code == 0;
    return code;
  }

  // Releases the lock, then removes the semaphore.
  void release() {
    if (locked_) run::unlockRegion(*info, kLockOffset, kLockLength);
    locked_ = false;
    if (semaphore_) (void)ctx_.files().remove(path(kSemaphoreName));
    semaphore_ = false;
  }

 private:
  run::RunContext& ctx_;
  std::string directory_;
  bool semaphore_ = false;
  bool locked_ = false;
};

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

}  // namespace

bool postMessage(run::RunContext& ctx, std::string_view textFilePath, std::string_view to,
                 std::string_view from, std::string_view subject, int area) {
  const std::string key = logKey(textFilePath);
  const std::string lead = "! (" + key + ") ";
  const std::string textPath(textFilePath);
  if (to.empty()) {
    run::logLine(ctx, lead + "No addressee for " + textPath + ", nothing posted");
    return false;
  }
  if (area < 1 || area > static_cast<int>(radata::kHudsonAreas)) {
    run::logLine(ctx, lead + "Invalid message area " + std::to_string(area) + ", nothing posted");
    return false;
  }
  if (!ctx.files().exists(textPath)) {
    run::logLine(ctx, lead + "Could not find " + textPath);
    return false;
  }
  const std::vector<std::uint8_t> content = readWholeFile(ctx.files(), textPath);
  const std::vector<MessageTextRecord> text = messageTextRecords(messageTextStream(content));
  const std::uint8_t type = areaType(ctx, area);

  const std::string directory = ctx.configRa.messageBasePath.text();
  BaseSession session(ctx, directory);
  auto opened = ctx.files().open(session.path("MSGINFO.BBS"));
  if (!opened) {
    run::logLine(ctx, lead + "Error opening " + directory + "MSGINFO.BBS");
    return false;
  }
  session.info = std::move(*opened);
  File& info = *session.info;

  // The region lock is taken for every post, shared base or not: another
  // copy of this program or another writer may post at the same moment,
  // and no reader of the base is kept out by it.  A lock that another
  // writer holds is tried again for a few seconds.  The semaphore file is
  // the shared base's alone.
  if (ctx.configRa.messageBaseShared != 0) session.createSemaphore();
  {
    std::uint16_t code = session.lock();
    for (int attempt = 1; code == platform::dos::kLockViolation && attempt < kLockAttempts; ++attempt) {
      ctx.platform.clock.pause(kLockPauseMs);
      code = session.lock();
    }
    if (code != 0) {
      if (code == kInvalidFunction)
        run::logLine(ctx, lead + "Error: Invalid use of MSDOS function - Weird DOS");
      else if (code == platform::dos::kInvalidHandle)
        run::logLine(ctx, lead + "Error: Invalid file handle - " + directory + "MSGINFO.BBS");
      else if (code == platform::dos::kLockViolation)
        run::logLine(ctx, lead + "Message base in use by another program.  Denied access");
      else
        run::logLine(ctx, lead + "Error: Could not lock " + directory + "MSGINFO.BBS - Error code " +
                              std::to_string(code));
      return false;
    }
  }

  auto openPart = [&](const char* name) -> std::unique_ptr<File> {
    auto o = ctx.files().open(session.path(name));
    if (!o) {
      run::logLine(ctx, lead + "Error opening " + directory + name);
      return nullptr;
    }
    return std::move(*o);
  };
  // Opened in this order, so that the first that fails is the one named.
  IndexFile toIndex{"MSGTOIDX.BBS", MessageToIndexRecord::kSize, openPart("MSGTOIDX.BBS")};
  if (!toIndex.file) return false;
  IndexFile headers{"MSGHDR.BBS", MessageHeaderRecord::kSize, openPart("MSGHDR.BBS")};
  if (!headers.file) return false;
  std::unique_ptr<File> texts = openPart("MSGTXT.BBS");
  if (!texts) return false;
  IndexFile index{"MSGIDX.BBS", MessageIndexRecord::kSize, openPart("MSGIDX.BBS")};
  if (!index.file) return false;

  // Record n of the three index-type files describes message n; a posting
  // that died part way (here or in another program) may have left one of
  // them longer, or a part of a record.  The smallest whole count holds.
  std::uint64_t messages = UINT64_MAX;
  for (IndexFile* f : {&toIndex, &headers, &index}) {
    f->size = f->file->size().orThrow("messages/post_message:size-in-post-message-1");
    messages = std::min(messages, f->size / f->recordSize);
  }
  const std::uint64_t firstText =
      texts->size().orThrow("messages/post_message:size-in-post-message-2") / MessageTextRecord::kSize;

  std::array<std::uint8_t, MessageInfoRecord::kSize> infoBytes{};
  info.seek(0).orThrow("messages/post_message:seek-info-in-post-message-1");
  info.readExact(infoBytes, "messages/post_message:read-info");
  MessageInfoRecord counters = MessageInfoRecord::decode(infoBytes);

  if (headers.size / MessageHeaderRecord::kSize > kMostHeaderRecords || firstText >= kTextRecordLimit ||
      firstText + text.size() > kTextRecordLimit || counters.highMessage >= kHighestMessageNumber) {
    run::logLine(ctx, lead + "Hudson Message Base full!");
    return false;
  }

  bool cut = false;
  for (IndexFile* f : {&toIndex, &headers, &index}) {
    const std::uint64_t whole = messages * f->recordSize;
    if (f->size == whole) continue;
    f->file->truncate(whole).orThrow("messages/post_message:cut");
    cut = true;
  }
  if (cut)
    run::logLine(ctx, lead + "Message base index files of unequal length cut back to " +
                          std::to_string(messages) + " messages");
  // A post that died after the counters were raised (here or in another
  // program) left them above what the index holds: after a cut, or when
  // they count more messages than there are, they are recomputed from the
  // index as the checker's repair does.
  if (cut || counters.totalMessages > messages) {
    const MessageInfoRecord stored = counters;
    recountFromIndex(*index.file, messages, counters);
    if (!(counters == stored))
      run::logLine(ctx, lead + "MSGINFO.BBS counters brought into agreement with the index: " +
                            std::to_string(stored.totalMessages) + " messages counted, " +
                            std::to_string(messages) + " in the index");
  }

  const std::uint16_t number = static_cast<std::uint16_t>(counters.highMessage + 1);
  counters.highMessage = number;
  ++counters.totalMessages;
  ++counters.areaMessages[static_cast<std::size_t>(area - 1)];
  counters.encode(infoBytes);
  info.seek(0).orThrow("messages/post_message:seek-info-in-post-message-2");
  info.writeAll(infoBytes, "messages/post_message:write-info");

  MessageToIndexRecord addressee;
  addressee.to.assign(to);
  writeRecordAt(*toIndex.file, messages, addressee, "messages/post_message:write-toidx");

  std::vector<std::uint8_t> textBytes(text.size() * MessageTextRecord::kSize);
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i].encode(std::span(textBytes).subspan(i * MessageTextRecord::kSize, MessageTextRecord::kSize));
  texts->seek(firstText * MessageTextRecord::kSize).orThrow("messages/post_message:seek-text");
  texts->writeAll(textBytes, "messages/post_message:write-text");

  const DateTime now = ctx.platform.clock.now();
  MessageHeaderRecord header;
  header.number = number;
  header.firstTextRecord = static_cast<std::uint16_t>(firstText);
  header.textRecords = static_cast<std::uint16_t>(text.size());
  header.attribute =
      type == 2 ? MessageHeaderRecord::kPostedAttributeAreaType2 : MessageHeaderRecord::kPostedAttribute;
  header.area = static_cast<std::uint8_t>(area);
  header.time.assign(twoDigits(static_cast<unsigned>(now.hour)) + ":" +
                     twoDigits(static_cast<unsigned>(now.minute)));
  header.date.assign(run::dateText(now));
  header.to.assign(to);
  header.from.assign(from);
  header.subject.assign(subject);
  writeRecordAt(*headers.file, messages, header, "messages/post_message:write-header");

  MessageIndexRecord entry;
  entry.number = number;
  entry.area = static_cast<std::uint8_t>(area);
  writeRecordAt(*index.file, messages, entry, "messages/post_message:write-index");

  // Everything is on disk before another program may take the lock.
  for (File* f : {&info, toIndex.file.get(), texts.get(), headers.file.get(), index.file.get()})
    f->flush().orThrow("messages/post_message:flush");
  session.release();
  for (File* f : {toIndex.file.get(), headers.file.get(), texts.get(), index.file.get(), &info})
    f->close().orThrow("messages/post_message:close");
  return true;
}

}  // namespace korva::messages
