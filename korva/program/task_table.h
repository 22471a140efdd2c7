// The one table of korva's tasks.  A row holds the keyword, the task's run
// procedure (handed its keyword) and its place in configured mode; the run
// flag that enables it there is the keyword's flag in the configuration
// (common/task_flags.h).  Keyword mode, configured mode, the help pages and
// the tests all read this table.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korva {
struct ConfigurationRecord;
struct TaskFlag;
}  // namespace korva

namespace korva::run {
struct RunContext;
}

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

// The place of the scheduled maintenance among the configured places: after
// LOWFILE, before ARCLOG and PACK.
inline constexpr int kScheduledMaintenancePlace = 45;

// Every keyword, in the order of the table (the order the help pages show).
[[nodiscard]] std::span<const TaskEntry> taskTable();

// The entry whose keyword equals the keyword text exactly, or null.
[[nodiscard]] const TaskEntry* findTask(std::string_view keywordText);

// The tasks of configured mode, by their places.
[[nodiscard]] std::span<const TaskEntry* const> configuredOrder();

// The run flag of a configured-mode task; null for keyword-only tasks.
[[nodiscard]] const TaskFlag* runFlag(const TaskEntry& task);

// True when the task is a configured-mode task whose run flag is set.
[[nodiscard]] bool isEnabled(const TaskEntry& task, const ConfigurationRecord& configuration);

// A command-line word as a keyword text: a..z in capitals, cut to 15
// characters, then one leading "-" or "/" removed.
[[nodiscard]] std::string keywordText(std::string_view word);

// Configured mode: every enabled task in the fixed order, the scheduled
// maintenance at its place, then ARCLOG and PACK under their flags.
void runConfiguredMode(RunContext& ctx);

// Keyword mode: each word (behind the configuration path) that is a keyword
// runs its task, in order, as often as it appears; other words are skipped
// silently.  Afterwards the current directory is the start directory again.
void runKeywordMode(RunContext& ctx, std::span<const std::string> words);

// A stop request (SIGTERM) is honoured between two tasks.
[[nodiscard]] bool stopRequested(RunContext& ctx);

}  // namespace korva::program
