// ULREPORT and DLREPORT: every upload or download that RemoteAccess's log
// records, one row per transfer with the caller, the protocol and the file.
// The log holds one day, as the log archiving rotates it.
#include <string>

#include "common/configuration.h"
#include "common/keyword_catalogue.h"
#include "korva/bulletins/tasks.h"
#include "korva/radata/ra_log_reader.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/writer/bulletin_writer.h"

namespace korva::bulletins {
namespace {

// The box and the three widths must change together: 33 + 3 = 36 and 36 + 18 + 2 = 56. The
// headings below are padded to the same columns.
constexpr BoxGeometry kTransferBox = wideBox(36, 56);
constexpr std::size_t kUserWidth = 33;
constexpr std::size_t kProtocolWidth = 18;
constexpr std::size_t kFileWidth = 21;

struct DailyReport {
  std::string_view keyword;
  std::string_view word;
  std::string_view trigger;
  // Points into the configuration held by the run context, so a DailyReport must not outlive that
  // context.
  const CountedString<85>* path;
};

// Gathers all that differs between the two reports, so that the task itself has a single path for
// both directions.
DailyReport reportOf(RunContext& ctx, TransferDirection direction) {
  if (direction == TransferDirection::kDownloads)
    return {keyword::kDlReport, "Downloads", radata::kDownloadPattern,
            &ctx.configuration.dailyDownloadsBulletin};
  return {keyword::kUlReport, "Uploads", radata::kUploadPattern, &ctx.configuration.dailyUploadsBulletin};
}

}  // namespace

void runDailyReport(RunContext& ctx, TransferDirection direction) {
  const DailyReport report = reportOf(ctx, direction);
  const std::string keyword(report.keyword);
  const std::string word(report.word);
  run::showStep(ctx, "Generating Report Of Daily " + word);

  const std::string logPath = ctx.configuration.raLogFile.text();
  // The log is opened before the bulletins are created, so a log that can't be opened ends the
  // task with no bulletin begun.
  auto log = run::openTextLogged(ctx, logPath, "! (" + keyword + ") Error opening " + logPath);
  if (!log) return;
  log->readAsLog();
  auto pair = BulletinPair::create(ctx, keyword, report.path->text(), BulletinPair::Order::kColourFirst);
  if (!pair) {
    log->close();
    return;
  }
  HeaderBlock header = runHeaderBlock(ctx, "Report Of Daily " + word, true);
  header.createdLine = std::string(kCreatedFor) + run::dateText(ctx);
  writeHeaderBlock(*pair, header);
  pair->write(borderLine(kTransferBox, Border::kTop));
  pair->write(
      wideHeadingRow(" User Name                        ", " Protocol          ", " Filename             "));
  pair->write(borderLine(kTransferBox, Border::kSeparator));

  // Lives outside the loop because a transfer line is matched with the caller known from the lines
  // read so far.
  radata::CurrentUser user;
  std::string line;
  while (log->readLine(line, radata::kReportLineLength)) {
    // Every line goes through take first, whether or not it is a transfer, so the name is up to
    // date when a row is written.
    user.take(line);
    // Lines that hold no transfer in the wanted direction give no row. A day without transfers
    // leaves a table with only its heading.
    if (auto transfer = radata::parseTransfer(line, report.trigger))
      pair->writeTableRow(user.name(), kUserWidth, transfer->protocol, kProtocolWidth, transfer->fileName,
                          kFileWidth);
  }
  pair->write(borderLine(kTransferBox, Border::kBottom));
  pair->close();
  log->close();
  // Reached only when both files are closed, so the entry stands for a finished report.
  run::logLine(ctx, "(" + keyword + ") Report of Daily " + word + " generated");
}

}  // namespace korva::bulletins
