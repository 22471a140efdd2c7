// The outside-programs subsystem's tests run its own rows at their places,
// with its start-up check of the control files and the scheduled maintenance.
#include "korva/external/control_files_check.h"
#include "korva/external/task_rows.h"
#include "korva/external/tasks.h"
#include "korva/tasks/configured_places.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

constexpr auto kExternalTasks = program::placedTasks(external::kTaskRows, tasks::kTaskPlaces);
constexpr auto kOrder = program::configuredOrderOf<program::placedCount(kExternalTasks)>(kExternalTasks);
constexpr program::TaskSet kTasks{.tasks = kExternalTasks,
                                  .configuredOrder = kOrder,
                                  .checkControlFiles = external::checkControlFiles,
                                  .runScheduledMaintenance = external::runScheduledMaintenance};

}  // namespace

const program::TaskSet& boardRunTasks() { return kTasks; }

}  // namespace korva::test
