// MSGACT: reads and posts per message area and the messages taken out and
// brought in with offline readers, counted from RemoteAccess's log into
// KORVA.MSG from run to run, and written as a bulletin pair.
//
// Each log line is counted once however often the task runs on the same
// log: the pattern occurrences of a log are numbered, and KORVA.MSG keeps the
// number of those already counted with the log's first line.  The
// statistics are counted in memory and KORVA.MSG is replaced whole, in one
// step, after the log is read, so a run that dies on the way leaves the file
// of the run before and counts nothing twice.
#include <cstdint>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "common/keyword_catalogue.h"
#include "common/whole_file.h"
#include "korva/bulletins/bulletin_screen.h"
#include "korva/bulletins/message_usage_file.h"
#include "korva/bulletins/tasks.h"
#include "korva/radata/message_area_record.h"
#include "korva/radata/ra_log_reader.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/log_marks.h"
#include "korva/run/run_context.h"
#include "korva/writer/bulletin_writer.h"
#include "platform/dos_error.h"

namespace korva::bulletins {
namespace {

constexpr BoxGeometry kUsageBox = wideBox(47, 62);
constexpr std::size_t kNameWidth = 44;
constexpr std::size_t kReadsWidth = 13;
constexpr std::size_t kPostsWidth = 15;
constexpr std::int64_t kLongMax = 2147483647;

std::string usageFilePath(RunContext& ctx) {
  return run::withBackslash(ctx.configuration.systemPath.text()) + "KORVA.MSG";
}

// The whole file, or nothing when it is not there.  Any other failure ends
// the run.
std::optional<std::vector<std::uint8_t>> readWholeFile(RunContext& ctx, const std::string& path,
                                                       platform::ErrorTag tag) {
  auto opened = ctx.files().open(path, {platform::Access::kRead, platform::Share::kDenyNone});
  if (!opened) {
    if (opened.code() == platform::dos::kFileNotFound || opened.code() == platform::dos::kPathNotFound)
      return std::nullopt;
    platform::throwDosError(opened.code(), tag, "opening", path);
  }
  platform::File& file = **opened;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> block(65536);
  for (;;) {
    auto n = file.read(block);
    if (!n) platform::throwDosError(n.code(), tag, "reading", path);
    if (*n == 0) break;
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*n));
  }
  file.close().orThrow(tag);
  return bytes;
}

// KORVA.MSG as it stands, or new statistics when it is missing or of
// another size.  A log whose first line differs from the stored one, or
// that no longer holds what was read last time, is a new log: its
// occurrences are numbered from the start again.
MessageUsageFile loadUsage(RunContext& ctx, const std::string& firstLine, bool replaced) {
  const std::string cut = firstLine.substr(0, 80);
  const auto bytes = readWholeFile(ctx, usageFilePath(ctx), "bulletins/message_usage:read");
  std::optional<MessageUsageFile> stored;
  if (bytes && bytes->size() == MessageUsageFile::kSize) stored = MessageUsageFile::decode(*bytes);
  if (!stored) {
    MessageUsageFile usage = MessageUsageFile::fresh();
    usage.began.assign(run::dateText(ctx));
    usage.logFirstLine.assign(cut);
    return usage;
  }
  MessageUsageFile& usage = *stored;
  if (usage.logFirstLine.text() != cut || replaced) {
    usage.logFirstLine.assign(cut);
    usage.countedOccurrences = 0;
  }
  return usage;
}

// Counts the lines after the first into `usage`.
void countLog(run::TextFile& log, MessageUsageFile& usage) {
  const std::int64_t counted = usage.countedOccurrences;
  std::int64_t occurrence = 0;
  std::string_view line;
  while (log.readLineView(line, radata::kLogLineLength)) {
    radata::forEachMessageBaseOccurrence(line, [&](const radata::MessageBaseYield& y) {
      if (occurrence < kLongMax) ++occurrence;
      if (occurrence <= counted) return;
      using Kind = radata::MessageBaseYield::Kind;
      switch (y.kind) {
        case Kind::kRead:
        case Kind::kPost: {
          if (y.value < 1 || y.value > static_cast<std::int64_t>(kMessageAreas)) return;
          MessageUsageArea& area = usage.areas[static_cast<std::size_t>(y.value - 1)];
          if (area.area != y.value) return;
          addCapped(y.kind == Kind::kRead ? area.reads : area.posts, 1);
          return;
        }
        case Kind::kOfflineDownloads:
          addCapped(usage.offlineDownloads, y.value);
          return;
        case Kind::kOfflineUploads:
          addCapped(usage.offlineUploads, y.value);
          return;
      }
    });
  }
  usage.countedOccurrences = static_cast<std::int32_t>(occurrence);
}

void writeReport(RunContext& ctx, BulletinPair& pair, const MessageUsageFile& usage) {
  HeaderBlock header = runHeaderBlock(ctx, "Report Of Message Base Activity By Area", true);
  header.extraLines.push_back("Report Began On: " + usage.began.text());
  writeHeaderBlock(pair, header);
  pair.write(borderLine(kUsageBox, Border::kTop));
  pair.write(
      wideHeadingRow(" Area Name                                   ", " Reads        ", " Posts          "));
  pair.write(borderLine(kUsageBox, Border::kSeparator));

  const std::string messagesRa = ctx.raDirectory + "MESSAGES.RA";
  auto definitions = readWholeFile(ctx, messagesRa, "bulletins/message_usage:messages-ra-in-write-report-1");
  if (!definitions)
    platform::throwDosError(platform::dos::kFileNotFound,
                            "bulletins/message_usage:messages-ra-in-write-report-2", "opening", messagesRa);
  // Totals in 64 bits: 200 areas of counts up to 2147483647 each.
  std::int64_t totalReads = 0;
  std::int64_t totalPosts = 0;
  // The areas MESSAGES.RA defines; a partial last record defines none.
  for (std::size_t n = 1; n <= kMessageAreas; ++n) {
    const auto record = radata::MessageAreaRecord::decode(
        std::span<const std::uint8_t>(*definitions).subspan((n - 1) * radata::MessageAreaRecord::kSize));
    if (!record) break;
    if (record->name.length() == 0) continue;
    const MessageUsageArea& area = usage.areas[n - 1];
    totalReads += area.reads;
    totalPosts += area.posts;
    pair.write(tableRow(record->name.text(), kNameWidth, std::to_string(area.reads), kReadsWidth,
                        std::to_string(area.posts), kPostsWidth));
  }
  pair.write(borderLine(kUsageBox, Border::kSeparator));
  pair.write(tableRow("Totals", kNameWidth, std::to_string(totalReads), kReadsWidth,
                      std::to_string(totalPosts), kPostsWidth));
  pair.write(tableRow("Total Download/Upload From Offline Reader", kNameWidth,
                      std::to_string(usage.offlineDownloads), kReadsWidth,
                      std::to_string(usage.offlineUploads), kPostsWidth));
  pair.write(borderLine(kUsageBox, Border::kBottom));
}

}  // namespace

void runMessageUsage(RunContext& ctx) {
  const std::string logPath = ctx.configuration.raLogFile.text();
  auto log = run::openTextLogged(ctx, logPath, "! (MSGACT) Error opening " + logPath);
  if (!log) return;
  log->readAsLog();
  const ScreenMark mark = showMarkedStep(ctx, " Generating Report Of Message Base Usage");

  std::string firstLine;
  (void)log->readLine(firstLine, radata::kLogLineLength);
  // The same first line may begin a new log (one archived and started
  // again the same day): the log no longer holding what was read last
  // time tells it too.
  const run::LogCheck logCheck = run::checkLog(ctx, keyword::kMsgAct, logPath);
  MessageUsageFile usage = loadUsage(ctx, firstLine, logCheck.replaced);

  showAtMark(ctx, mark, "  Reading RemoteAccess Logfile");
  countLog(*log, usage);
  log->close();
  const std::string usagePath = usageFilePath(ctx);
  writeFileWhole(ctx.files(), usagePath, usage.encode(), ".$MS", "bulletins/message_usage:write");
  if (logCheck.now) run::rememberLog(ctx, keyword::kMsgAct, *logCheck.now);
  showAtMark(ctx, mark, "  Writing Bulletins               ");

  auto pair = BulletinPair::create(ctx, keyword::kMsgAct, ctx.configuration.messageUsageBulletin.text(),
                                   BulletinPair::Order::kPlainFirst);
  if (!pair) return;
  writeReport(ctx, *pair, usage);
  pair->close();
  run::logLine(ctx, "(MSGACT) Report of message base usage generated");
}

}  // namespace korva::bulletins
