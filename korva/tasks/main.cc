// korva: the nightly maintenance run of a RemoteAccess 2.00 board.
#include <string>
#include <vector>

#include "korva/program/dry_run.h"
#include "korva/program/run.h"
#include "korva/tasks/task_table.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  auto host = korva::platform::makeHostPlatform();
  std::vector<std::string> words(argv + 1, argv + argc);
  const korva::program::TaskSet& tasks = korva::tasks::korvaTasks();
  // The switch counts only as the first word and is taken off, so the dry run gets the words a
  // real run would; further along it reaches runKorva like any other word.
  if (!words.empty() && words.front() == "--dry-run") {
    words.erase(words.begin());
    return korva::program::runDryRun(host->platform(), tasks, std::move(words));
  }
  return korva::program::runKorva(host->platform(), tasks, std::move(words));
}
