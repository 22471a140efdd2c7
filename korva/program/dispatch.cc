/*
 * Runs the tasks of a TaskSet in one of two ways: by keywords from the command line, whatever
 * their run flags say, or in configured order, where each task needs its flag set. Both ways look
 * for a stop request before each task and never break into a running one.
 */
#include "korva/program/dispatch.h"

#include "common/task_flags.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"

namespace korva::program {

namespace {

void runIfEnabled(RunContext& ctx, const TaskEntry& task) {
  if (isEnabled(task, ctx.configuration)) task.run(ctx, task.keyword);
}

}  // namespace

const TaskEntry* findTask(std::span<const TaskEntry> tasks, std::string_view keywordText) {
  // A word of just "-" or "/" comes out of keywordText empty and must match no row.
  if (keywordText.empty()) return nullptr;
  for (const TaskEntry& task : tasks)
    if (task.keyword == keywordText) return &task;
  return nullptr;
}

const TaskFlag* runFlag(const TaskEntry& task) {
  return task.configuredPlace == 0 ? nullptr : findTaskFlag(task.keyword);
}

bool isEnabled(const TaskEntry& task, const ConfigurationRecord& configuration) {
  const TaskFlag* flag = runFlag(task);
  return flag && isTaskFlagSet(*flag, configuration);
}

std::string keywordText(std::string_view word) {
  // The cut comes before the prefix is removed, so a leading "-" or "/" counts among the 15
  // characters. Only one is removed: "/pack" gives "PACK", "--pack" gives "-PACK".
  std::string text(word.substr(0, 15));
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (!text.empty() && (text.front() == '-' || text.front() == '/')) text.erase(0, 1);
  return text;
}

bool stopRequested(RunContext& ctx) { return ctx.platform.stop.stopRequested(); }

void runConfiguredMode(RunContext& ctx, const TaskSet& set) {
  bool maintenanceDone = false;
  for (const TaskEntry* task : set.configuredOrder) {
    // The first row placed behind the maintenance sets it off, even if that row's own flag is off.
    if (!maintenanceDone && task->configuredPlace > kScheduledMaintenancePlace) {
      if (stopRequested(ctx)) return;
      if (set.runScheduledMaintenance) set.runScheduledMaintenance(ctx);
      maintenanceDone = true;
    }
    if (stopRequested(ctx)) return;
    runIfEnabled(ctx, *task);
  }
}

void runKeywordMode(RunContext& ctx, const TaskSet& set, std::span<const std::string> words) {
  for (const std::string& word : words) {
    // Leaves the loop rather than the function, so the start directory is restored after a stop as
    // well.
    if (stopRequested(ctx)) break;
    const std::string text = keywordText(word);
    if (const TaskEntry* task = findTask(set.tasks, text)) {
      task->run(ctx, task->keyword);
    } else {
      // Skipped, as a word that names no task always was, but said: a typed
      // keyword that runs nothing is a mistake the sysop wants to see.
      const std::string line = "! Unknown keyword " + text + ", skipped";
      run::logLine(ctx, line);
      const platform::ErrorLines errors(ctx.console());
      run::showLine(ctx, line);
    }
  }
  ctx.files().changeDirectory(ctx.startDirectory).orThrow("program/dispatch:back-to-start");
}

}  // namespace korva::program
