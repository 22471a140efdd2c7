// The program's tests run the whole task table.
#include "korva/tasks/task_table.h"
#include "support/board_run.h"

namespace korva::test {

const program::TaskSet& boardRunTasks() { return tasks::korvaTasks(); }

}  // namespace korva::test
