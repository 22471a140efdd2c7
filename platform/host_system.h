// Host implementations of the clock, random numbers, environment, outside
// programs and stop signal.
#pragma once

#include <random>

#include "platform/system.h"

namespace korva::platform {

class HostClock final : public Clock {
 public:
  [[nodiscard]] DateTime now() override;
};

// Mersenne twister; seeded from the clock until seed() is called.
class HostRandom final : public Random {
 public:
  HostRandom();
  void seed(std::uint32_t seed) override;
  std::uint32_t next(std::uint32_t range) override;

 private:
  std::mt19937 engine_;
};

class HostEnvironment final : public Environment {
 public:
  [[nodiscard]] std::optional<std::string> get(std::string_view name) override;
  // MemAvailable of /proc/meminfo (the memory the kernel can give without
  // swapping), else the free physical pages.
  [[nodiscard]] std::uint64_t freeMemory() override;
  // The kernel's name and release from uname(2): "Linux 6.1.0-18-amd64".
  [[nodiscard]] std::string operatingSystem() override;
};

// Starts programs with posix_spawn (names without "/" are looked up in
// PATH), default signal handling restored for the child, and waits for
// them.  The exit code is the program's own; a program ended by a signal
// gives 256 + the signal number (an abnormal end, as DOS reports one in the
// high byte).  A program that cannot be started (missing, not executable,
// a missing working directory or input file) gives started = false with the
// DOS code of the failure in startError.  At a time limit the child's
// process group gets SIGTERM and, if it is still there after the grace
// time, SIGKILL; the child is reaped only after the signals, so its group
// id cannot have passed to another process.  A SIGTERM that asks the run
// to stop (HostStopSignal) is passed on the same way to a child of its own
// group, which then ends by that signal.
//
// run() is the plain form (current directory, standard input inherited, the
// caller's process group, no limit) used for an interactive shell.
class HostProcessRunner final : public ProcessRunner {
 public:
  ProcessResult run(const std::string& program, const std::vector<std::string>& args) override;
  ProcessResult execute(const ProcessRequest& request) override;
};

// Installs the process's signal handling: SIGINT (Ctrl-C) and SIGPIPE are
// ignored, SIGTERM sets the stop flag.  One per process.
class HostStopSignal final : public StopSignal {
 public:
  HostStopSignal();
  [[nodiscard]] bool stopRequested() const override;
};

// The free memory figure of a /proc/meminfo text: MemAvailable in bytes, or
// nothing when the line is missing.
[[nodiscard]] std::optional<std::uint64_t> memAvailableFrom(std::string_view meminfo);

}  // namespace korva::platform
