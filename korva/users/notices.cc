// UPLOAD, CARRIER and NEWUSER: a message from the sysop to every caller who
// uploaded, lost carrier or just registered, according to RemoteAccess's
// log; each caller gets at most one per log.
//
// The callers already sent this task's message since the log last changed
// are listed in the task's users-notified file.  Other runs of the task may
// go at the same time, so the file is read again, the message posted and
// the name appended all under the message base's lock: each caller gets one
// notice however many runs overlap.  Before a post the notice is put on the
// disk as pending (pending_notice.h); a run that died between the post and
// the append is finished by the next one, which finds the message in the
// base and records the caller instead of posting again.  A trigger line
// before any "on-line" line has no caller and posts nothing.  Whether the
// log is a new one is decided under the same lock against what KORVA.DAT
// holds now; a new log's first line is saved at once, after its
// users-notified file is emptied, so that neither another run nor the next
// one empties it again and repeats every message.
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "common/configuration.h"
#include "common/keyword_catalogue.h"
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
#include "korva/users/notified_list.h"
#include "korva/users/pending_notice.h"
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
  std::string_view pendingFile;
  std::string_view heading;
  std::string_view nobody;
  std::string_view doneOne;  // after "Message posted to " + count
  std::string_view doneMany;
  CountedString<255> run::KorvaDatRecord::*storedFirstLine;
};

const Notice& noticeOf(NoticeKind kind) {
  static const Notice kNotices[] = {
      {keyword::kUpload, radata::kUploadPattern, "UPLOADS.TXT", "Uploads", "korva.ul", "korva.ulp",
       " Posting messages to users who have uploaded", " No users uploaded files                         ",
       " user who uploaded", " users who uploaded", &run::KorvaDatRecord::uploadNoticeFirstLine},
      {keyword::kCarrier, radata::kLostCarrierPattern, "CARRIER.TXT", "Dropping Carrier", "korva.lc", "korva.lcp",
       " Posting messages to users who have dropped carrier",
       "  No users have dropped carrier                   ", " user who dropped carrier",
       " users who dropped carrier", &run::KorvaDatRecord::carrierNoticeFirstLine},
      {keyword::kNewUser, radata::kNewUserPattern, "NEWUSER.TXT", "New User", "korva.nu", "korva.nup",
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

// The text file's name without directory and extension: the key of the
// post's log lines.
std::string postKey(std::string_view textFile) { return std::string(textFile.substr(0, textFile.find('.'))); }

// A notice that a dead run left pending: recorded when the base holds its
// message, dropped either way.  Under the base's lock.
void finishPending(RunContext& ctx, messages::BaseHold& hold, NotifiedList& notified,
                   const std::string& pendingPath) {
  const std::optional<PendingNotice> pending = readPendingNotice(ctx, pendingPath);
  if (!pending) return;
  if (hold.holdsMessage(pending->number, pending->name)) {
    notified.dropCutShort(pending->name);
    if (!notified.contains(pending->name)) notified.append(pending->name);
  }
  clearPendingNotice(ctx, pendingPath);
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
  const std::string pendingPath = system + std::string(notice.pendingFile);
  const std::string key = postKey(notice.textFile);
  NotifiedList notified(ctx, system + std::string(notice.notifiedFile));

  // The first line is read here and examined below like every other line.
  std::string firstLine;
  const bool hasFirstLine = log->readLine(firstLine, radata::kLogLineLength);
  {
    // A log that begins with the stored first line may still be a new one
    // (archived and started again the same day): it then no longer holds
    // what this task read of it last time.  The log is read for that
    // before the lock is taken; under it, again only when another run
    // remembered the log meanwhile.
    const std::optional<run::LogMark> markBefore = run::storedLogMark(ctx, keyword);
    run::LogCheck logCheck = run::checkLog(ctx, keyword, logPath);
    // Decided under the base's lock when it can be had, so that two runs
    // of the task never both take the log for a new one.  Without it (the
    // base missing or held), the run goes by what it sees; its posts will
    // take the lock or fail.
    std::unique_ptr<messages::BaseHold> hold = messages::BaseHold::take(ctx, key, true);
    if (run::storedLogMark(ctx, keyword) != markBefore) logCheck = run::checkLog(ctx, keyword, logPath);
    notified.refresh();
    run::refreshKorvaDat(ctx);
    CountedString<255>& stored = ctx.korvaDat.*notice.storedFirstLine;
    if (firstLine != stored.text() || logCheck.replaced) {
      notified.empty();
      // A notice pending from the old log is of no account on the new one.
      clearPendingNotice(ctx, pendingPath);
      stored.assign(firstLine);
      run::saveKorvaDat(ctx);
    } else if (hold) {
      finishPending(ctx, *hold, notified, pendingPath);
    }
    if (logCheck.now) run::rememberLog(ctx, keyword, *logCheck.now);
    if (hold) hold->finish();
  }
  const ScreenPlace place = showNoticeStep(ctx, notice.heading);

  const std::string textPath = system + std::string(notice.textFile);
  const std::string sysop = ctx.configRa.sysopName.text();
  radata::CurrentUser user;
  std::unordered_set<std::string> refused;
  int posted = 0;
  // Posts to `name` and records it, under the base's lock; false when the
  // post was refused (logged) or another run notified the caller first.
  auto post = [&](const std::string& name) {
    const auto prepared =
        messages::preparePost(ctx, textPath, name, sysop, notice.subject, ctx.configuration.postArea);
    if (!prepared) return false;
    const std::unique_ptr<messages::BaseHold> hold = messages::BaseHold::take(ctx, prepared->key);
    if (!hold) return false;
    notified.refresh();
    finishPending(ctx, *hold, notified, pendingPath);
    if (notified.contains(name)) {
      run::logLine(ctx, "(" + keyword + ") \"" + name + "\" was sent the message by another run meanwhile");
      return false;
    }
    const std::optional<std::uint16_t> number = hold->size(*prepared);
    if (!number) return false;
    writePendingNotice(ctx, pendingPath, {*number, name});
    hold->write(*prepared);
    notified.append(name);
    clearPendingNotice(ctx, pendingPath);
    hold->finish();
    return true;
  };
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
    if (post(name)) ++posted;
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
