// The bundle of host services that a program receives at start and passes
// on.  Tests build one from substitutes; programs from the host
// implementations (makeHostPlatform).
#pragma once

#include <memory>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/system.h"

namespace korva::platform {

struct Platform {
  FileSystem& files;
  Console& console;
  Clock& clock;
  Random& random;
  Environment& environment;
  ProcessRunner& processes;
  StopSignal& stop;
};

// Owns the host implementations and exposes them as a Platform.
class HostPlatform {
 public:
  virtual ~HostPlatform() = default;
  [[nodiscard]] virtual Platform& platform() = 0;
};

[[nodiscard]] std::unique_ptr<HostPlatform> makeHostPlatform(
    StopHandling stops = StopHandling::kBetweenSteps);

}  // namespace korva::platform
