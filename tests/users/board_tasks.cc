// The user upkeep's tests run its own rows at their places.
#include "korva/tasks/configured_places.h"
#include "korva/users/task_rows.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

constexpr auto kUsersTasks = program::placedTasks(users::kTaskRows, tasks::kTaskPlaces);
constexpr auto kOrder = program::configuredOrderOf<program::placedCount(kUsersTasks)>(kUsersTasks);
constexpr program::TaskSet kTasks{.tasks = kUsersTasks, .configuredOrder = kOrder};

}  // namespace

const program::TaskSet& boardRunTasks() { return kTasks; }

}  // namespace korva::test
