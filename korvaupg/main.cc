// korvaupg: converts a configuration file of layout 2.00 (see converter.h).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "korvaupg/converter.h"
#include "korvaupg/stream_console.h"
#include "platform/drive_map.h"
#include "platform/host_file_system.h"

int main(int argc, char** argv) {
  using namespace korva;
  const std::vector<std::string> args(argv + 1, argv + argc);
  platform::HostFileSystem files(
      platform::DriveMap::fromLookup([](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
      }));
  upgrade::StreamConsole console(stdout, ::isatty(STDOUT_FILENO) == 1);
  const int code = upgrade::runConverter(files, console, args);
  return code;
}
