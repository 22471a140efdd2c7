#include "korva/external/daily_archive_journal.h"

#include "common/path_text.h"
#include "common/text.h"
#include "common/whole_file.h"
#include "korva/external/log_archives.h"
#include "korva/outside/archive_then_delete.h"
#include "korva/outside/archivers.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "platform/dos_path.h"

namespace korva::external {
namespace {

constexpr std::string_view kTemporary = ".$JN";

struct Journal {
  std::string daily;
  bool monthlyIsNew = false;  // the monthly archive did not exist before
};

std::string journalText(const Journal& journal) {
  return journal.daily + "\r\n" + (journal.monthlyIsNew ? "1" : "0") + "\r\n";
}

// The journal's contents, when its archive lies where the plan's daily
// archives lie.
std::optional<Journal> parseJournal(const std::vector<std::uint8_t>& bytes, const DailyArchivePlan& plan) {
  const std::string text(bytes.begin(), bytes.end());
  const auto end = text.find("\r\n");
  if (end == std::string::npos) return std::nullopt;
  Journal journal{text.substr(0, end), false};
  const std::string flag = text.substr(end + 2);
  if (flag != "0\r\n" && flag != "1\r\n") return std::nullopt;
  journal.monthlyIsNew = flag[0] == '1';
  if (!platform::isSafeFileName(fileNamePart(journal.daily))) return std::nullopt;
  if (upperCase(directoryPart(journal.daily)) != upperCase(withBackslash(plan.directory)))
    return std::nullopt;
  return journal;
}

// Whether the archiver of the archive's type can unpack it; nothing when
// there is no archiver to tell.
std::optional<bool> readable(run::RunContext& ctx, const std::string& archive, const ArchiverUse& use) {
  auto extracted = extractFromArchive(ctx, archive, "*.*", use);
  if (!extracted) return std::nullopt;
  return extracted->succeeded() || extracted->succeededWithWarning() || extracted->overLimit();
}

void removeUnreadable(run::RunContext& ctx, const std::string& archive, std::string_view tag) {
  ctx.files().remove(archive).orThrow("external/daily_archive_journal:remove-unreadable-1");
  syncDirectoryOf(ctx.files(), archive).orThrow("external/daily_archive_journal:remove-unreadable-2");
  run::logLine(ctx,
               "! " + std::string(tag) + " Unreadable archive of an interrupted run removed - " + archive);
}

// Whether a live copy holds the file open (a compatibility-mode open is
// refused then).
bool heldOpen(platform::FileSystem& files, const std::string& path) {
  auto probe = files.open(path, {platform::Access::kRead, platform::Share::kCompatibility});
  if (!probe) return true;
  (void)probe.value()->close();
  return false;
}

// The temporaries of journals that dead runs were still writing.
void removeDeadTemporaries(platform::FileSystem& files, const std::string& journal) {
  const std::string first = temporaryNameFor(journal, kTemporary);
  for (char last = '/'; last <= '9'; ++last) {
    std::string name = first;
    if (last != '/') name.back() = last;
    if (files.isRegularFile(name) && !heldOpen(files, name)) (void)files.remove(name);
  }
}

void removeJournal(run::RunContext& ctx, const DailyArchivePlan& plan) {
  if (ctx.files().exists(plan.journal))
    ctx.files().remove(plan.journal).orThrow("external/daily_archive_journal:remove-journal-3");
}

}  // namespace

DailyArchiveJournal::DailyArchiveJournal(run::RunContext& ctx, const DailyArchivePlan& plan,
                                         const std::string& daily)
    : ctx_(ctx), plan_(plan), daily_(daily) {
  const bool monthlyIsNew = plan.monthly && !ctx.files().exists(monthlyArchiveName(daily, plan.monthlyType));
  writeFileWhole(ctx.files(), plan.journal, journalText({daily, monthlyIsNew}), kTemporary,
                 "external/daily_archive_journal:daily-archive-journal-4");
  // Held open while this run works on the archive: another copy's recovery
  // leaves a held journal alone.
  hold_ = ctx.files()
              .open(plan.journal, {platform::Access::kRead, platform::Share::kDenyNone})
              .orThrow("external/daily_archive_journal:daily-archive-journal-5");
}

void DailyArchiveJournal::settled() {
  if (hold_) hold_->close().orThrow("external/daily_archive_journal:settled-6");
  hold_.reset();
  auto& files = ctx_.files();
  if (!plan_.source.empty())
    syncDirectoryOf(files, plan_.source).orThrow("external/daily_archive_journal:settled-7");
  syncDirectoryOf(files, daily_).orThrow("external/daily_archive_journal:settled-8");
  removeJournal(ctx_, plan_);
  // Gone for good: a journal that came back would have the next run settle
  // (and log) an archive that needs nothing.
  syncDirectoryOf(files, plan_.journal).orThrow("external/daily_archive_journal:settled-9");
}

void collectMonthly(run::RunContext& ctx, std::string_view tag, const std::string& daily,
                    std::string_view type, bool deleteDaily) {
  const std::string monthly = monthlyArchiveName(daily, type);
  if (addedToArchive(ctx, monthly, daily, ArchiverUse(tag, type))) {
    if (deleteDaily) (void)ctx.files().remove(daily);
  } else if (deleteDaily) {
    run::logLine(ctx, "! " + std::string(tag) + " " + daily + " kept - " + monthly + " does not hold it");
  }
  run::logLine(ctx, std::string(tag) + " " + daily + " added to " + monthly);
}

void settleInterruptedArchive(run::RunContext& ctx, const DailyArchivePlan& plan) {
  auto& files = ctx.files();
  removeDeadTemporaries(files, plan.journal);
  // A copy that works on this archive now holds its journal.
  if (!files.exists(plan.journal) || heldOpen(files, plan.journal)) return;
  auto bytes = readFileWhole(files, plan.journal);
  if (!bytes) return;
  const auto journal = parseJournal(*bytes, plan);
  if (!journal || !files.isRegularFile(journal->daily)) {
    removeJournal(ctx, plan);
    return;
  }
  const std::string& daily = journal->daily;
  // The daily and the monthly archives are of the configured type, whatever
  // their names end in (".ZI0").
  const ArchiverUse use(plan.tag, plan.monthlyType);
  // The log, when the archive holds it whole, was archived: it goes now if
  // it was to go.
  const bool holdsSource = !plan.source.empty() && plan.deleteSource && files.isRegularFile(plan.source) &&
                           archiveHoldsFile(ctx, daily, use, plan.source);
  const std::optional<bool> sound = holdsSource ? std::optional<bool>(true) : readable(ctx, daily, use);
  // No archiver for the type: nothing can be told of the archive, and it
  // stays as it is.
  if (!sound) {
    removeJournal(ctx, plan);
    return;
  }
  if (!*sound) {
    removeUnreadable(ctx, daily, plan.tag);
    removeJournal(ctx, plan);
    return;
  }
  run::logLine(ctx, "! " + std::string(plan.tag) + " Archive of an interrupted run completed - " + daily);
  if (holdsSource) {
    files.remove(plan.source).orThrow("external/daily_archive_journal:settle-interrupted-archive-10");
    syncDirectoryOf(files, plan.source)
        .orThrow("external/daily_archive_journal:settle-interrupted-archive-11");
  }
  if (plan.monthly) {
    // A monthly archive that the dead run began and left unreadable is
    // begun again.
    const std::string monthly = monthlyArchiveName(daily, plan.monthlyType);
    if (journal->monthlyIsNew && files.isRegularFile(monthly) && readable(ctx, monthly, use) == false)
      removeUnreadable(ctx, monthly, plan.tag);
    collectMonthly(ctx, plan.tag, daily, plan.monthlyType, plan.deleteDaily);
  }
  syncDirectoryOf(files, daily).orThrow("external/daily_archive_journal:settle-interrupted-archive-12");
  removeJournal(ctx, plan);
}

}  // namespace korva::external
