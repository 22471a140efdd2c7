// korvachk: checks that a board's files are sound, and with --repair mends
// what can be mended without losing data.
#include <cstdlib>
#include <string>
#include <vector>

#include "korvachk/check_program.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // The first SIGTERM ends the check between two areas (exit code 143), a
  // second at once (an area rebuild then is left as a crash leaves it:
  // wholly old or new, its work files for the next run to clear).
  auto host = korva::platform::makeHostPlatform(korva::platform::StopHandling::kBetweenSteps);
  return korva::check::runCheckProgram(host->platform(), std::vector<std::string>(argv + 1, argv + argc));
}
