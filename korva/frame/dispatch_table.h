// The one table of korva's tasks: keyword, the procedure with its
// parameters, and the run flag that enables it in configured mode.  Keyword
// mode, configured mode and the help pages all read it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korva {
struct ConfigurationRecord;
}

namespace korva::frame {

struct RunContext;

struct TaskEntry {
  std::string_view keyword;
  // Runs the task with the parameters of its keyword.
  void (*run)(RunContext& ctx);
  // The run flag of configured mode; null for keyword-only tasks (and for
  // DAILY, WEEKLY, MONTHLY, which configured mode reaches only through the
  // scheduled maintenance).
  bool (*enabled)(const ConfigurationRecord& configuration);
};

// Every keyword, in the order of the table.
[[nodiscard]] std::span<const TaskEntry> taskTable();

// The entry whose keyword equals the keyword text exactly, or null.
[[nodiscard]] const TaskEntry* findTask(std::string_view keywordText);

// Keywords of configured mode, in their fixed order.  The scheduled
// maintenance runs between LOWFILE and ARCLOG (see runConfiguredMode).
[[nodiscard]] std::span<const std::string_view> configuredOrderBeforeMaintenance();
[[nodiscard]] std::span<const std::string_view> configuredOrderAfterMaintenance();

// A command-line word as a keyword text: a..z in capitals, cut to 15
// characters, then one leading "-" or "/" removed.
[[nodiscard]] std::string keywordText(std::string_view word);

// Configured mode: every enabled task in the fixed order, the scheduled
// maintenance, then ARCLOG and PACK under their flags.
void runConfiguredMode(RunContext& ctx);

// Keyword mode: each word (behind the configuration path) that is a keyword
// runs its task, in order, as often as it appears; other words are skipped
// silently.  Afterwards the current directory is the start directory again.
void runKeywordMode(RunContext& ctx, std::span<const std::string> words);

// A stop request (SIGTERM) is honoured between two tasks.
[[nodiscard]] bool stopRequested(RunContext& ctx);

}  // namespace korva::frame
