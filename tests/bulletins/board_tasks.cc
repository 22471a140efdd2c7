// The bulletins' tests run their own rows at their places.
#include "korva/bulletins/task_rows.h"
#include "korva/tasks/configured_places.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

constexpr auto kBulletinTasks = program::placedTasks(bulletins::kTaskRows, tasks::kTaskPlaces);
constexpr auto kOrder = program::configuredOrderOf<program::placedCount(kBulletinTasks)>(kBulletinTasks);
constexpr program::TaskSet kTasks{.tasks = kBulletinTasks, .configuredOrder = kOrder};

}  // namespace

const program::TaskSet& boardRunTasks() { return kTasks; }

}  // namespace korva::test
