// The file database's tests run its own rows at their places, with its
// start-up recovery.
#include "korva/filedb/recovery.h"
#include "korva/filedb/task_rows.h"
#include "korva/tasks/configured_places.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

constexpr auto kFiledbTasks = program::placedTasks(filedb::kTaskRows, tasks::kTaskPlaces);
constexpr auto kOrder = program::configuredOrderOf<program::placedCount(kFiledbTasks)>(kFiledbTasks);
constexpr program::TaskSet kTasks{
    .tasks = kFiledbTasks, .configuredOrder = kOrder, .recoverFileDatabase = filedb::recoverFileDatabase};

}  // namespace

const program::TaskSet& boardRunTasks() { return kTasks; }

}  // namespace korva::test
