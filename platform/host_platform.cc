#include "platform/host_console.h"
#include "platform/host_file_system.h"
#include "platform/host_system.h"
#include "platform/platform.h"

namespace korva::platform {
namespace {

class HostPlatformImpl final : public HostPlatform {
 public:
  explicit HostPlatformImpl(StopHandling stops)
      : endFiles_(drives()), stop_(&endFiles_, stops), files_(drives()), platform_{files_,       console_,
                                                                                   clock_,       random_,
                                                                                   environment_, processes_,
                                                                                   stop_} {}

  Platform& platform() override { return platform_; }

 private:
  DriveMap drives() {
    return DriveMap::fromLookup([this](std::string_view name) { return environment_.get(name); });
  }

  // Declared first: the drive map is read from it.
  HostEnvironment environment_;
  // The files of a run that ends at once: not the run's own file system,
  // which the run's thread may be using at that moment.
  HostFileSystem endFiles_;
  HostStopSignal stop_;
  HostFileSystem files_;
  HostConsole console_;
  HostClock clock_;
  HostRandom random_;
  HostProcessRunner processes_;
  Platform platform_;
};

}  // namespace

std::unique_ptr<HostPlatform> makeHostPlatform(StopHandling stops) {
  return std::make_unique<HostPlatformImpl>(stops);
}

}  // namespace korva::platform
