#include "korva/run/activity_log.h"

#include <mutex>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/whole_file.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/run/text_file.h"

namespace korva::run {

namespace {

constexpr std::string_view kProgramLine = "Korva Toolkit 2.10 22-Apr-93";
constexpr std::size_t kMergedLineCapacity = 255;

std::string korvaLogFile(RunContext& ctx) { return ctx.configuration.korvaLogFile.text(); }

// True when another live process holds the file open under the sharing
// protocol: a compatibility-mode open is refused then.
bool heldByLiveCopy(platform::FileSystem& fs, const std::string& path) {
  auto probe = fs.open(path, {platform::Access::kRead, platform::Share::kCompatibility});
  if (probe) {
    (void)(*probe)->close();
    return false;
  }
  return probe.code() == platform::dos::kSharingViolation || probe.code() == platform::dos::kLockViolation ||
         probe.code() == platform::dos::kAccessDenied;
}

// Opens korvaLogFile for appending with the append-turn lock held, so that copies
// of korva that end at the same moment append one after the other instead
// of writing over each other's lines.  A missing file is created; a file
// that is empty when the lock is taken gets the header line first.  An
// existing file is never emptied.
TextFile openKorvaLog(RunContext& ctx, platform::FileSystem& fs) {
  const std::string path = korvaLogFile(ctx);
  auto file = fs.open(path, {platform::Access::kReadWrite, platform::Share::kDenyNone});
  if (!file) {
    const std::uint16_t appendCode = file.code();
    file = fs.createNew(path, {platform::Access::kReadWrite, platform::Share::kDenyNone});
    if (!file && file.code() == platform::dos::kFileExists) {
      // Another copy has just made it, or it exists and cannot be opened.
      file = fs.open(path, {platform::Access::kReadWrite, platform::Share::kDenyNone});
      if (!file) platform::throwDosError(appendCode, "run/activity_log:open-korva-log-open", "opening", path);
    }
    if (!file)
      platform::throwDosError(file.code(), "run/activity_log:open-korva-log-create", "creating", path);
    // A new log's name is on the disk with the lines it is given.
    syncDirectoryOf(fs, path).orThrow("run/activity_log:open-korva-log-sync-directory-of");
  }
  takeAppendTurn(**file, path);
  const std::uint64_t size = std::move((*file)->size()).orThrow("run/activity_log:open-korva-log-size");
  TextFile log = std::move(TextFile::forAppending(std::move(*file), path))
                     .orThrow("run/activity_log:open-korva-log-for-appending");
  if (size == 0) {
    log.writeLine(centreText("Korva Toolkit 2.10 LogFile Created On " + dateText(ctx)));
    log.writeLine("");
  }
  return log;
}

// Appends the lines read from `in` to korvaLogFile, after `leadLine` when
// it is not empty.
void appendLinesToKorvaLog(RunContext& ctx, platform::FileSystem& fs, TextFile& in,
                           std::string_view leadLine) {
  TextFile out = openKorvaLog(ctx, fs);
  if (!leadLine.empty()) out.writeLine(leadLine);
  std::string line;
  while (in.readLine(line, kMergedLineCapacity)) out.writeLine(line);
  out.close();
}

// Appends the lines of a temporary log to korvaLogFile.  False (and nothing
// written) when the temporary log cannot be read.
bool appendToKorvaLog(RunContext& ctx, platform::FileSystem& fs, const std::string& temporaryLog,
                      std::string_view leadLine) {
  auto in = TextFile::openForReading(fs, temporaryLog);
  if (!in) return false;
  appendLinesToKorvaLog(ctx, fs, *in, leadLine);
  in->close();
  return true;
}

// Leftover temporary logs of runs that died are merged into korvaLogFile,
// after a line saying so, and removed; those of live copies stay.  A
// leftover is claimed by a compatibility-mode open, which a live copy's hold
// refuses, and read through that handle until it is removed: another copy
// that starts meanwhile finds it held and does not merge it a second time.
void mergeLeftoverLogs(RunContext& ctx) {
  const std::string directory = withBackslash(ctx.startDirectory);
  auto found = ctx.files().find(directory + "logtemp.*", platform::attr::kArchive);
  if (!found) return;
  for (const auto& entry : *found) {
    if (entry.attributes & platform::attr::kDirectory) continue;
    const std::string path = directory + entry.name;
    if (path == ctx.activityLog.temporaryLogPath) continue;
    auto claim = ctx.files().open(path, {platform::Access::kRead, platform::Share::kCompatibility});
    if (!claim) continue;  // held by a copy that runs now, or unreadable: it stays
    // The open waits out the sharing retries; a copy that held the file
    // meanwhile has merged and removed it before letting go.  What the
    // handle reads then is a file that is no longer there.
    if (!ctx.files().exists(path)) continue;
    TextFile in = TextFile::forReading(std::move(*claim), path);
    const std::string lead = formatLogLine(ctx.configRa.logStyle, ctx.platform.clock.now(),
                                           "! Activity log of an interrupted run recovered from " + path);
    try {
      appendLinesToKorvaLog(ctx, ctx.files(), in, lead);
      (void)ctx.files().remove(path);
    } catch (const platform::DosError&) {
      // korvaLogFile cannot take it now: the leftover stays for a later run,
      // and this run goes on.
    }
  }
}

// Deletes the files matching directory + pattern that no live copy holds.
void deleteUnheld(RunContext& ctx, std::string_view directory, std::string_view pattern) {
  if (directory.empty()) return;
  const std::string dir = withBackslash(directory);
  auto found = ctx.files().find(dir + std::string(pattern), platform::attr::kArchive);
  if (!found) return;
  for (const auto& entry : *found) {
    if (entry.attributes & platform::attr::kDirectory) continue;
    const std::string path = dir + entry.name;
    if (heldByLiveCopy(ctx.files(), path)) continue;
    (void)ctx.files().remove(path);
  }
}

void appendRawLine(RunContext& ctx, platform::FileSystem& fs, std::string_view text) {
  const std::string& path = ctx.activityLog.temporaryLogPath;
  auto log = TextFile::openForAppending(fs, path);
  if (!log) {
    // The file vanished: start it again, but never empty an existing one.
    auto created = fs.createNew(path);
    if (!created && created.code() != platform::dos::kFileExists)
      platform::throwDosError(created.code(), "run/activity_log:append-in-append-raw-line-1", "creating",
                              path);
    if (created) (void)(*created)->close();
    log = TextFile::openForAppending(fs, path);
    if (!log)
      platform::throwDosError(log.code(), "run/activity_log:append-in-append-raw-line-2", "opening", path);
  }
  log->writeLine(text);
  log->close();
}

void appendRawLine(RunContext& ctx, std::string_view text) { appendRawLine(ctx, ctx.files(), text); }

// The end lines of the temporary log, its merge into korvaLogFile and its
// removal.  The log counts as closed from the first of them on.
void finishActivityLog(RunContext& ctx, platform::FileSystem& fs) {
  appendRawLine(ctx, fs,
                "* " + std::string(kProgramLine) + " Down On " + dateText(ctx) + " At " + timeText(ctx));
  appendRawLine(ctx, fs, "");
  ctx.activityLog.open = false;

  const std::string path = ctx.activityLog.temporaryLogPath;
  if (appendToKorvaLog(ctx, fs, path, "")) {
    (void)fs.remove(path);
  } else {
    // korvaLogFile is still created (with its header) when missing.
    TextFile out = openKorvaLog(ctx, fs);
    out.close();
  }
}

}  // namespace

void takeAppendTurn(platform::File& file, const std::string& path) {
  constexpr int kAttempts = 2000;
  std::uint16_t code = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    code = file.lockRegion(kAppendTurnLockOffset, 1).code();
    if (code != platform::dos::kLockViolation) break;
  }
  if (code != 0) platform::throwDosError(code, "run/activity_log:append-turn", "locking", path);
}

std::string formatLogLine(std::uint8_t form, const DateTime& now, std::string_view message) {
  if (form == 0) {
    return "> " + std::to_string(now.day) + "-" + std::string(monthAbbreviation(now.month)) + " " +
           timeText(now) + " KORVA " + std::string(message);
  }
  return "> " + timeText(now) + " " + std::string(message);
}

void openActivityLog(RunContext& ctx) {
  mergeLeftoverLogs(ctx);

  // A fresh name: never the file of a copy that runs now.
  std::unique_ptr<platform::File> created;
  std::string path;
  for (int attempt = 0; attempt < 999 && !created; ++attempt) {
    path = joinPath(ctx.startDirectory, "logtemp." + std::to_string(drawNumber(ctx, 999)));
    auto made = ctx.files().createNew(path);
    if (made) {
      created = std::move(*made);
    } else if (made.code() != platform::dos::kFileExists) {
      platform::throwDosError(made.code(), "run/activity_log:create-in-open-activity-log-1", "creating",
                              path);
    }
  }
  if (!created)
    platform::throwDosError(platform::dos::kFileExists, "run/activity_log:create-in-open-activity-log-2",
                            "creating", path);

  std::lock_guard writing(ctx.activityLog.writing);
  ctx.activityLog.temporaryLogPath = path;
  ctx.activityLog.temporaryLogHold = std::move(created);
  ctx.activityLog.open = true;

  appendRawLine(ctx,
                "* " + std::string(kProgramLine) + " Active On " + dateText(ctx) + " At " + timeText(ctx));
  appendRawLine(ctx,
                centreText("**** Configuration being used: " + upperCase(ctx.commandLineText) + " ****"));
}

void logLine(RunContext& ctx, std::string_view message) {
  std::lock_guard writing(ctx.activityLog.writing);
  if (!ctx.activityLog.open) return;
  ctx.activityLog.lineForm = ctx.configRa.logStyle;
  appendRawLine(ctx, formatLogLine(ctx.activityLog.lineForm, ctx.platform.clock.now(), message));
}

void closeActivityLog(RunContext& ctx) {
  {
    std::lock_guard writing(ctx.activityLog.writing);
    if (!ctx.activityLog.open) return;
    // The log stays held until it is merged and removed: a copy that starts
    // meanwhile must not take it for the leftover of a dead run and merge it
    // a second time.
    finishActivityLog(ctx, ctx.files());
    ctx.activityLog.temporaryLogHold.reset();
  }

  deleteTemporaryFiles(ctx);

  setColour(ctx, colour::kGrey);
  showLine(ctx, "");
}

void endActivityLogAtOnce(RunContext& ctx, platform::FileSystem& files, std::string_view message) {
  std::unique_lock writing(ctx.activityLog.writing, std::defer_lock);
  if (!writing.try_lock_for(kLineWriteWait)) return;
  if (!ctx.activityLog.open) return;
  try {
    appendRawLine(ctx, files, formatLogLine(ctx.activityLog.lineForm, ctx.platform.clock.now(), message));
    finishActivityLog(ctx, files);
  } catch (const platform::DosError&) {
    // What is written stays in the temporary log, for the next run to merge.
  }
  ctx.activityLog.open = false;
}

void deleteTemporaryFiles(RunContext& ctx) {
  ctx.validAreaListHold.reset();
  const std::string systemPath = ctx.configuration.systemPath.text();
  const std::string workDirectory = ctx.configuration.workDirectory.text();
  // Temporary logs are never deleted unread: one that a run left behind
  // while this one ran is merged now, and one that cannot be merged (this
  // run's own included) stays for a later run.
  mergeLeftoverLogs(ctx);
  deleteUnheld(ctx, systemPath, "korva*.swp");
  deleteUnheld(ctx, systemPath, "korva*.sem");
  deleteUnheld(ctx, systemPath, "korva*.bat");
  deleteUnheld(ctx, workDirectory, "top*.$$$");
  deleteUnheld(ctx, systemPath, "*.fil");
  // Temporary copies of KORVA.DAT that a run which died while saving left
  // (KDAT*.$$$ from earlier versions).
  deleteUnheld(ctx, ctx.startDirectory, "KORVA.$$?");
  deleteUnheld(ctx, ctx.startDirectory, "KDAT*.$$$");
}

}  // namespace korva::run
