// korva: the nightly maintenance run of a RemoteAccess 2.00 board.
#include <string>
#include <vector>

#include "korva/program/run.h"
#include "korva/tasks/task_table.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  auto host = korva::platform::makeHostPlatform();
  std::vector<std::string> words(argv + 1, argv + argc);
  const korva::program::TaskSet& tasks = korva::tasks::korvaTasks();
  // Options (--dry-run, --help, --version) are taken wherever they stand.
  return korva::program::runKorva(host->platform(), tasks, std::move(words));
}
