/*
 * Joins the subsystems' rows to the catalogue's places while compiling, so that a mismatch stops
 * the build and no table is put together at run time. kTasks follows the order of kTaskPlaces, and
 * kConfiguredOrder is derived from it for configured mode. The functions at the end hand out views
 * of these constants, which stay valid until the process ends.
 */
#include "korva/tasks/task_table.h"

#include <array>
#include <cstddef>

#include "korva/bulletins/task_rows.h"
#include "korva/external/control_files_check.h"
#include "korva/external/task_rows.h"
#include "korva/external/tasks.h"
#include "korva/filedb/recovery.h"
#include "korva/filedb/task_rows.h"
#include "korva/tasks/configured_places.h"
#include "korva/users/task_rows.h"

namespace korva::tasks {

namespace {

using program::TaskPlace;

// The subsystems' rows, each to be placed once.
constexpr std::array<std::span<const run::TaskRow>, 4> kSubsystemRows{
    filedb::kTaskRows, users::kTaskRows, bulletins::kTaskRows, external::kTaskRows};

// Adds each comparison as 0 or 1 over all subsystems, so a keyword claimed by two of them gives 2.
constexpr int rowsNamed(std::string_view keyword) {
  int n = 0;
  for (std::span<const run::TaskRow> rows : kSubsystemRows)
    for (const run::TaskRow& row : rows) n += row.keyword == keyword;
  return n;
}

// Equal totals alone would let a missing row hide behind a doubled one, so each place must also
// find exactly one row. This relies on kTaskPlaces naming each keyword once.
constexpr bool everyRowPlacedOnce() {
  std::size_t rowCount = 0;
  for (std::span<const run::TaskRow> rows : kSubsystemRows) rowCount += rows.size();
  if (rowCount != kTaskPlaces.size()) return false;
  for (const TaskPlace& place : kTaskPlaces)
    if (rowsNamed(place.keyword) != 1) return false;
  return true;
}
static_assert(everyRowPlacedOnce(), "every subsystem's row has exactly one place in the table");

// The configured places are checked where the catalogue gives them.
constexpr std::size_t kConfiguredCount = configuredKeywordCount();

constexpr TaskEntry entryFor(const TaskPlace& place) {
  for (std::span<const run::TaskRow> rows : kSubsystemRows)
    for (const run::TaskRow& row : rows)
      if (row.keyword == place.keyword) return TaskEntry{row.keyword, row.run, place.configuredPlace};
  // The assertion above keeps the build from getting here; a null procedure stands for a place
  // without a row.
  return TaskEntry{place.keyword, nullptr, place.configuredPlace};
}

constexpr std::array<TaskEntry, kTaskPlaces.size()> makeTable() {
  std::array<TaskEntry, kTaskPlaces.size()> table{};
  for (std::size_t i = 0; i < kTaskPlaces.size(); ++i) table[i] = entryFor(kTaskPlaces[i]);
  return table;
}
constexpr std::array<TaskEntry, kTaskPlaces.size()> kTasks = makeTable();

// kConfiguredCount comes from the catalogue and sizes the array below, so the finished table must
// hold just as many placed entries.
static_assert(program::placedCount(kTasks) == kConfiguredCount);
constexpr std::array<const TaskEntry*, kConfiguredCount> kConfiguredOrder =
    program::configuredOrderOf<kConfiguredCount>(kTasks);

constexpr program::TaskSet kKorvaTasks{
    .tasks = kTasks,
    .configuredOrder = kConfiguredOrder,
    .recoverFileDatabase = filedb::recoverFileDatabase,
    .checkControlFiles = external::checkControlFiles,
    .runScheduledMaintenance = external::runScheduledMaintenance,
};

}  // namespace

const program::TaskSet& korvaTasks() { return kKorvaTasks; }

std::span<const TaskEntry> taskTable() { return kTasks; }

const TaskEntry* findTask(std::string_view keywordText) { return program::findTask(kTasks, keywordText); }

std::span<const TaskEntry* const> configuredOrder() { return kConfiguredOrder; }

}  // namespace korva::tasks
