// The dispatch of a run: keyword mode and configured mode over a task set.
// The set is given to the run (korva's own is the one task table of
// korva/tasks; a test may run a subsystem's rows alone), so this layer
// links no task subsystem.  A row holds the keyword, the task's run
// procedure (handed its keyword) and its place in configured mode; the run
// flag that enables it there is the keyword's flag in the configuration
// (common/task_flags.h).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/keyword_catalogue.h"
#include "korva/run/task_row.h"

namespace korva {
struct ConfigurationRecord;
struct TaskFlag;
}  // namespace korva

namespace korva::program {
using run::RunContext;

struct TaskEntry {
  std::string_view keyword;
  void (*run)(RunContext& ctx, std::string_view keyword);
  // Place in configured mode, counted from 1; 0 for keyword-only tasks (and
  // for DAILY, WEEKLY, MONTHLY, which configured mode reaches only through
  // the scheduled maintenance).
  int configuredPlace;
};

// The place of the scheduled maintenance among the configured places (after
// LOWFILE, before ARCLOG and PACK): the one the keyword catalogue leaves free.
using korva::kScheduledMaintenancePlace;

// What a run dispatches: the rows in the order help shows them, the rows of
// configured mode by their places, and the steps of the subsystems that the
// run takes around its tasks.  A step left null is not taken.
struct TaskSet {
  std::span<const TaskEntry> tasks{};
  std::span<const TaskEntry* const> configuredOrder{};
  // After the RemoteAccess files are read, before anything else looks at the
  // file database: the areas and backups a dead run left half done.
  void (*recoverFileDatabase)(RunContext& ctx) = nullptr;
  // Among the start-up checks: the control files put into shape.
  void (*checkControlFiles)(RunContext& ctx) = nullptr;
  // Configured mode's daily, weekly and monthly control files, at their place.
  void (*runScheduledMaintenance)(RunContext& ctx) = nullptr;
};

// A keyword's place in configured mode (0: keyword mode only).
struct TaskPlace {
  std::string_view keyword;
  int configuredPlace;
};

// The rows as entries, each with the place `places` gives its keyword (0
// when it gives none): a subsystem's rows run on their own keep their
// places in configured mode.
template <std::size_t N, std::size_t M>
constexpr std::array<TaskEntry, N> placedTasks(const std::array<run::TaskRow, N>& rows,
                                               const std::array<TaskPlace, M>& places) {
  std::array<TaskEntry, N> entries{};
  for (std::size_t i = 0; i < N; ++i) {
    entries[i] = TaskEntry{rows[i].keyword, rows[i].run, 0};
    for (const TaskPlace& place : places)
      if (place.keyword == rows[i].keyword) entries[i].configuredPlace = place.configuredPlace;
  }
  return entries;
}

// How many of the entries have a place in configured mode.
template <std::size_t N>
constexpr std::size_t placedCount(const std::array<TaskEntry, N>& entries) {
  std::size_t n = 0;
  for (const TaskEntry& entry : entries) n += entry.configuredPlace != 0;
  return n;
}

// The entries of configured mode by their places (K is their placedCount).
template <std::size_t K, std::size_t N>
constexpr std::array<const TaskEntry*, K> configuredOrderOf(const std::array<TaskEntry, N>& entries) {
  std::array<const TaskEntry*, K> order{};
  std::size_t filled = 0;
  int last = 0;
  while (filled < K) {
    const TaskEntry* next = nullptr;
    for (const TaskEntry& entry : entries)
      if (entry.configuredPlace > last && (!next || entry.configuredPlace < next->configuredPlace))
        next = &entry;
    order[filled++] = next;
    last = next->configuredPlace;
  }
  return order;
}

// The entry whose keyword equals the keyword text exactly, or null.
[[nodiscard]] const TaskEntry* findTask(std::span<const TaskEntry> tasks, std::string_view keywordText);

// The run flag of a configured-mode task; null for keyword-only tasks.
[[nodiscard]] const TaskFlag* runFlag(const TaskEntry& task);

// True when the task is a configured-mode task whose run flag is set.
[[nodiscard]] bool isEnabled(const TaskEntry& task, const ConfigurationRecord& configuration);

// A command-line word as a keyword text: a..z in capitals, cut to 15
// characters, then one leading "-" or "/" removed.
[[nodiscard]] std::string keywordText(std::string_view word);

// Configured mode: every enabled task in the fixed order, the scheduled
// maintenance at its place, then ARCLOG and PACK under their flags.
void runConfiguredMode(RunContext& ctx, const TaskSet& set);

// Keyword mode: each word (behind the configuration path) that is a keyword
// runs its task, in order, as often as it appears; other words are skipped
// silently.  Afterwards the current directory is the start directory again.
void runKeywordMode(RunContext& ctx, const TaskSet& set, std::span<const std::string> words);

// A stop request (SIGTERM) is honoured between two tasks.
[[nodiscard]] bool stopRequested(RunContext& ctx);

}  // namespace korva::program
