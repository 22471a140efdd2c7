// The one table of korva's tasks: every subsystem's rows (their task_rows.h)
// in the order and at the places in configured mode that the keyword
// catalogue gives (configured_places.h).  Keyword mode, configured mode, the help pages
// and the tests all read this table.
#pragma once

#include <span>
#include <string_view>

#include "korva/program/dispatch.h"

namespace korva::tasks {

using program::TaskEntry;

// The task set of korva's runs: the table, its configured order and the
// subsystems' steps around the tasks.
[[nodiscard]] const program::TaskSet& korvaTasks();

// Every keyword, in the order of the table.
[[nodiscard]] std::span<const TaskEntry> taskTable();

// The entry whose keyword equals the keyword text exactly, or null.
[[nodiscard]] const TaskEntry* findTask(std::string_view keywordText);

// The tasks of configured mode, by their places.
[[nodiscard]] std::span<const TaskEntry* const> configuredOrder();

}  // namespace korva::tasks
