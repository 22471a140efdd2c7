// korvaupg: converts a configuration file of layout 2.00 (see converter.h).
#include <string>
#include <vector>

#include "korvaupg/converter.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // The first SIGTERM ends the converter at once (exit code 143); the
  // converted file is written whole or not at all.
  auto hostPlatform = korva::platform::makeHostPlatform(korva::platform::StopHandling::kAtOnce);
  korva::platform::Platform& host = hostPlatform->platform();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return korva::upgrade::runConverter(host.files, host.console, args, &host.stop, &host.environment);
}
