// korvachk: checks that a board's files are sound, and with --repair mends
// what can be mended without losing data.
#include <cstdlib>
#include <string>
#include <vector>

#include "korvachk/check_program.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  auto host = korva::platform::makeHostPlatform();
  return korva::check::runCheckProgram(host->platform(), std::vector<std::string>(argv + 1, argv + argc));
}
