// UPLOAD, CARRIER and NEWUSER: a message from the sysop to every caller who
// uploaded, lost carrier or just registered, according to RemoteAccess's
// log; each caller gets at most one per log.
//
// The callers already sent this task's message since the log last changed
// are listed in the task's users-notified file, which is read once into a
// set; a name goes into both after its message is posted.  A trigger line
// before any "on-line" line has no caller and posts nothing.  When the log is
// a new one, its first line replaces the stored one in KORVA.DAT, and
// KORVA.DAT is saved before the first post, so a run that dies later does
// not empty the users-notified file again and repeat every message.
#include <string>
#include <unordered_set>

#include "common/configuration.h"
#include "common/text.h"
#include "common/whole_file.h"
#include "korva/messages/post_message.h"
#include "korva/radata/ra_log_reader.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/korva_dat_file.h"
#include "korva/run/log_marks.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/users/tasks.h"

namespace korva::users {
namespace {

constexpr std::size_t kRecordedNameLength = 40;

struct Notice {
  std::string_view keyword;
  std::string_view trigger;
  std::string_view textFile;
  std::string_view subject;
  std::string_view notifiedFile;
  std::string_view heading;
  std::string_view nobody;
  std::string_view doneOne;  // after "Message posted to " + count
  std::string_view doneMany;
  CountedString<255> run::KorvaDatRecord::*storedFirstLine;
};

const Notice& noticeOf(NoticeKind kind) {
  static const Notice kNotices[] = {
      {"UPLOAD", radata::kUploadPattern, "UPLOADS.TXT", "Uploads", "korva.ul",
       " Posting messages to users who have uploaded", " No users uploaded files                         ",
       " user who uploaded", " users who uploaded", &run::KorvaDatRecord::uploadNoticeFirstLine},
      {"CARRIER", radata::kLostCarrierPattern, "CARRIER.TXT", "Dropping Carrier", "korva.lc",
       " Posting messages to users who have dropped carrier",
       "  No users have dropped carrier                   ", " user who dropped carrier",
       " users who dropped carrier", &run::KorvaDatRecord::carrierNoticeFirstLine},
      {"NEWUSER", radata::kNewUserPattern, "NEWUSER.TXT", "New User", "korva.nu",
       " Posting messages to new users", "  No new users                                    ", " new user",
       " new users", &run::KorvaDatRecord::newUserNoticeFirstLine},
  };
  return kNotices[static_cast<int>(kind)];
}

struct ScreenPlace {
  int column;
  int row;
};

ScreenPlace showNoticeStep(RunContext& ctx, std::string_view heading) {
  run::showStepLine(ctx, heading);
  return {run::cursorColumn(ctx), run::cursorRow(ctx)};
}

void showAt(RunContext& ctx, const ScreenPlace& place, std::uint8_t colour, std::string_view text) {
  run::beginCriticalSection();
  run::moveCursor(ctx, place.column, place.row);
  run::setColour(ctx, colour);
  run::showText(ctx, text);
  run::setColour(ctx, run::colour::kGrey);
  run::endCriticalSection();
}

// The temporary beside a users-notified file: ".$UL", ".$LC", ".$NU", one
// of its own for each, as two runs may empty two of them at once.
std::string temporaryExtensionOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::string extension = dot == std::string_view::npos ? "" : upperCase(path.substr(dot + 1));
  return ".$" + extension.substr(0, 2);
}

// The names of the users-notified file, which is created empty when it is
// missing.  A read failure ends the run.
std::unordered_set<std::string> readNotified(RunContext& ctx, const std::string& path) {
  std::unordered_set<std::string> names;
  auto file = run::TextFile::openForReading(ctx.files(), path);
  if (!file) {
    if (file.code() != platform::dos::kFileNotFound)
      platform::throwDosError(file.code(), "users/notices:open-notified", "opening", path);
    writeFileWhole(ctx.files(), path, std::string_view(), temporaryExtensionOf(path),
                   "users/notices:create-notified");
    return names;
  }
  std::string line;
  while (file->readLine(line)) names.insert(line);
  file->close();
  return names;
}

// Appends one name; the line is on disk before the next message is posted.
void recordNotified(RunContext& ctx, const std::string& path, std::string_view name) {
  auto file = run::TextFile::openForAppending(ctx.files(), path).orThrow("users/notices:append-notified");
  file.writeLine(name);
  file.flush();
  file.close();
}

}  // namespace

void runNotice(RunContext& ctx, NoticeKind kind) {
  const Notice& notice = noticeOf(kind);
  const std::string keyword(notice.keyword);
  const std::string logPath = ctx.configuration.raLogFile.text();
  auto log = run::openTextLogged(ctx, logPath, "! (" + keyword + ") Error opening " + logPath);
  if (!log) return;
  log->readAsLog();

  const std::string system = run::withBackslash(ctx.configuration.systemPath.text());
  const std::string notifiedPath = system + std::string(notice.notifiedFile);
  std::unordered_set<std::string> notified = readNotified(ctx, notifiedPath);

  // The first line is read here and examined below like every other line.
  std::string firstLine;
  const bool hasFirstLine = log->readLine(firstLine, radata::kLogLineLength);
  CountedString<255>& stored = ctx.korvaDat.*notice.storedFirstLine;
  bool saveBeforePosting = false;
  // A log that begins with the stored first line may still be a new one
  // (archived and started again the same day): it then no longer holds
  // what this task read of it last time.
  const run::LogCheck logCheck = run::checkLog(ctx, keyword, logPath);
  if (firstLine != stored.text() || logCheck.replaced) {
    stored.assign(firstLine);
    writeFileWhole(ctx.files(), notifiedPath, std::string_view(), temporaryExtensionOf(notifiedPath),
                   "users/notices:empty-notified");
    notified.clear();
    saveBeforePosting = true;
  }
  if (logCheck.now) run::rememberLog(ctx, keyword, *logCheck.now);
  const ScreenPlace place = showNoticeStep(ctx, notice.heading);

  const std::string textPath = system + std::string(notice.textFile);
  const std::string sysop = ctx.configRa.sysopName.text();
  radata::CurrentUser user;
  std::unordered_set<std::string> refused;
  int posted = 0;
  auto examine = [&](const std::string& line) {
    user.take(line);
    if (!radata::lineHas(line, notice.trigger)) return;
    const std::string name = user.name().substr(0, kRecordedNameLength);
    if (name.empty() || notified.contains(name)) return;
    // No caller types a NUL or a Ctrl-Z into a name; such a name comes from
    // a damaged or forged line and would end a text line of the
    // users-notified file or the name in the message base early.
    if (name.find_first_of(std::string_view("\0\x1A", 2)) != std::string::npos) {
      if (refused.insert(name).second)
        run::logLine(ctx, "! (" + keyword + ") Caller name with a control byte in " + logPath + " - skipped");
      return;
    }
    showAt(ctx, place, run::colour::kWhite, "  " + name + std::string(43, ' '));
    run::logLine(ctx, "(" + keyword + ") Posting message to \"" + name + "\"");
    if (saveBeforePosting) {
      run::saveKorvaDat(ctx);
      saveBeforePosting = false;
    }
    if (!messages::postMessage(ctx, textPath, name, sysop, notice.subject, ctx.configuration.postArea))
      return;
    ++posted;
    recordNotified(ctx, notifiedPath, name);
    notified.insert(name);
  };
  std::string line;
  if (hasFirstLine) {
    line = firstLine;
    examine(line);
  }
  while (log->readLine(line, radata::kLogLineLength)) examine(line);
  log->close();

  if (posted == 0) showAt(ctx, place, run::colour::kGrey, notice.nobody);
  run::logLine(ctx, "(" + keyword + ") Message posted to " + std::to_string(posted) +
                        std::string(posted == 1 ? notice.doneOne : notice.doneMany));
}

}  // namespace korva::users
