// ARCLOG and BACKUP: dated archives of the configured log files and of a
// copy of the user files, optionally collected into monthly archives.  What
// was archived is deleted only when the archive evidently took it
// (archive_then_delete.h).
#include "korva/external/log_archives.h"

#include <optional>
#include <string>

#include "common/configuration.h"
#include "common/text.h"
#include "common/whole_file.h"
#include "korva/external/daily_archive_journal.h"
#include "korva/external/tasks.h"
#include "korva/outside/archive_then_delete.h"
#include "korva/outside/archivers.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"

namespace korva::external {
namespace {

constexpr std::size_t kLogArchiveNameLength = 50;
constexpr std::size_t kBackupArchiveNameLength = 80;

bool namesAFile(RunContext& ctx, std::string_view pattern) {
  auto found = ctx.files().find(pattern, platform::attr::kArchive);
  return found.ok() && !found->empty();
}

std::function<bool(const std::string&)> existsIn(RunContext& ctx) {
  return [&ctx](const std::string& name) { return ctx.files().exists(name); };
}

std::string journalPath(RunContext& ctx, std::string_view name) {
  return withBackslash(ctx.configuration.systemPath.text()) + std::string(name);
}

void archiveLogSlot(RunContext& ctx, const LogfileSlot& slot, std::size_t i, const std::string& date) {
  const ConfigurationRecord& c = ctx.configuration;
  const std::string path = slot.path.text();
  const DailyArchivePlan plan{"(ARCLOG)",
                              journalPath(ctx, "KORVAAL" + std::to_string(i + 1) + ".JNL"),
                              withBackslash(slot.directory.text()),
                              path,
                              isYes(c.deleteLogfilesAfterArchive),
                              c.monthlyLogArchive != 0,
                              c.logfileArchiveType.text(),
                              isYes(c.deleteDailyLogArchives)};
  // What a dead run left of this slot's archive is settled first: an
  // unreadable archive of its own goes, so the name is free again.
  settleInterruptedArchive(ctx, plan);
  if (!namesAFile(ctx, path)) {
    if (!isUnusedPath(path)) run::logLine(ctx, "! (ARCLOG) Error: " + path + " not found");
    return;
  }
  const std::string base = withBackslash(slot.directory.text()) + slot.prefix.text() + date;
  const auto free = freeArchiveName(base, c.logfileArchiveType.text(), existsIn(ctx));
  if (!free) {
    // Adding to an archive that holds a log of the same day would replace
    // that log, which was deleted after it was archived.
    run::logLine(ctx, "! (ARCLOG) Error: no free archive name for " + path);
    return;
  }
  const std::string daily = free->substr(0, kLogArchiveNameLength);
  run::showStep(ctx, "Archiving " + path);
  DailyArchiveJournal journal(ctx, plan, daily);
  if (addedToArchive(ctx, daily, path, ArchiverUse("(ARCLOG)", c.logfileArchiveType.text()))) {
    if (isYes(c.deleteLogfilesAfterArchive)) (void)ctx.files().remove(path);
  } else if (isYes(c.deleteLogfilesAfterArchive)) {
    run::logLine(ctx, "! (ARCLOG) " + path + " kept - " + daily + " does not hold it");
  }
  run::logLine(ctx, "(ARCLOG) " + path + " archived");
  if (c.monthlyLogArchive != 0)
    collectMonthly(ctx, "(ARCLOG)", daily, c.logfileArchiveType.text(), isYes(c.deleteDailyLogArchives));
  journal.settled();
}

}  // namespace

std::string compactDate(const DateTime& today) {
  std::string text = run::dateText(today);
  std::erase(text, '-');
  return text;
}

std::optional<std::string> freeArchiveName(std::string_view base, std::string_view extension,
                                           const std::function<bool(const std::string&)>& exists) {
  std::string ext(extension);
  std::string name = std::string(base) + "." + ext;
  if (!exists(name)) return name;
  if (ext.size() < 3) ext.resize(3, ' ');
  for (char digit = '0'; digit <= '9'; ++digit) {
    ext[2] = digit;
    name = std::string(base) + "." + ext;
    if (!exists(name)) return name;
  }
  return std::nullopt;
}

std::string monthlyArchiveName(std::string_view dailyArchive, std::string_view type) {
  const std::string directory = directoryPart(dailyArchive);
  std::string name = fileNamePart(dailyArchive);
  std::size_t dot = name.find('.');
  if (dot == std::string::npos) {
    dot = name.size();
    name += '.';
  }
  name.erase(dot + 1, 3);
  if (dot >= 4) {
    name.erase(dot - 4, 2);
    dot -= 2;
  }
  name.insert(dot + 1, type);
  return directory + name;
}

void archiveLogFiles(RunContext& ctx) {
  const std::string date = compactDate(ctx.platform.clock.now());
  const auto& slots = ctx.configuration.logfiles;
  for (std::size_t i = 0; i < slots.size(); ++i) archiveLogSlot(ctx, slots[i], i, date);
}

void backupUserFiles(RunContext& ctx) {
  const ConfigurationRecord& c = ctx.configuration;
  run::showStep(ctx, "Backing up user files");
  const std::string messageBase = withBackslash(ctx.configRa.messageBasePath.text());
  if (!namesAFile(ctx, messageBase + "users*.bbs")) {
    run::logLine(ctx, "! (BACKUP) Error: Could not locate user files in directory " + messageBase);
    return;
  }
  const std::string type = c.backupArchiveType.text();
  const DailyArchivePlan plan{"(BACKUP)",
                              journalPath(ctx, "KORVABAK.JNL"),
                              withBackslash(c.userFileBackupPath.text()),
                              "",
                              false,
                              c.monthlyUserFileArchive != 0,
                              type,
                              isYes(c.deleteDailyUserFileArchives)};
  settleInterruptedArchive(ctx, plan);
  const std::string base =
      withBackslash(c.userFileBackupPath.text()) + "UF" + compactDate(ctx.platform.clock.now());
  // With all ten names of the day taken the last one is added to again: it
  // holds an earlier copy of the same files, which the new one replaces.
  std::string ext = type;
  if (ext.size() < 3) ext.resize(3, ' ');
  ext[2] = '0';
  const std::string daily = freeArchiveName(base, type, existsIn(ctx))
                                .value_or(base + "." + ext)
                                .substr(0, kBackupArchiveNameLength);

  // The copies go into a private directory of this run in the work
  // directory, which the start of a later run removes when this one dies.
  const std::string workDirectory = withBackslash(c.workDirectory.text());
  auto made = ctx.files().makePrivateDirectory(workDirectory);
  if (!made) {
    run::logLine(ctx, "! Unable to create work directory: " + workDirectory + " - Error code " +
                          std::to_string(made.code()));
    return;
  }
  const std::string work = *made;
  // An archive that is added to again is not this run's to remove.
  const bool fresh = !ctx.files().exists(daily);
  std::optional<DailyArchiveJournal> journal;
  if (fresh) journal.emplace(ctx, plan, daily);
  for (const char* name : {"USERS.BBS", "USERSXI.BBS", "USERSIDX.BBS"})
    (void)run::copyFile(ctx.files(), messageBase + name, joinPath(work, name), false);
  if (addToArchive(ctx, daily, joinPath(work, "users*.bbs"), ArchiverUse("(BACKUP)", type)).succeeded())
    (void)makeDurable(ctx.files(), daily);
  ctx.files().changeDirectory(ctx.startDirectory).orThrow("external/log_archives:back-to-start");
  if (!ctx.files().removeTree(work)) run::logLine(ctx, "! Unable to remove work directory - " + work);
  run::logLine(ctx, "(BACKUP) User files backed up");
  if (c.monthlyUserFileArchive != 0)
    collectMonthly(ctx, "(BACKUP)", daily, type, isYes(c.deleteDailyUserFileArchives));
  if (journal) journal->settled();
}

}  // namespace korva::external
