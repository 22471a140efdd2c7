// Host implementations of the clock, random numbers, environment, outside
// programs and stop signal.
#pragma once

#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/system.h"

namespace korva::platform {

class HostClock final : public Clock {
 public:
  [[nodiscard]] DateTime now() override;
  void pause(int milliseconds) override;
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
// group, which then ends by that signal.  The child that runs is noted for
// the stop signal's end at once, which passes the second SIGTERM on to it
// (to its group, or to it alone when it shares the run's group).
//
// run() is the plain form (current directory, standard input inherited, the
// caller's process group, no limit) used for an interactive shell.
class HostProcessRunner final : public ProcessRunner {
 public:
  ProcessResult run(const std::string& program, const std::vector<std::string>& args) override;
  ProcessResult execute(const ProcessRequest& request) override;

 private:
  // The file that a program name without a "/" starts, found in the PATH
  // the way posix_spawnp(3) searches it (the first regular file the process
  // may execute) and kept for the rest of the run, so that a child does not
  // try every directory before its program's own.  Nothing where the search
  // would depend on the child's working directory (a relative directory in
  // the PATH before the program's, or no PATH) or finds no file: the spawn
  // then searches itself.
  std::optional<std::string> programFile(const std::string& program);
  void forgetProgramFile(const std::string& program);

  std::mutex lock_;
  std::unordered_map<std::string, std::string> programFiles_;
};

// Installs the process's signal handling: SIGINT (Ctrl-C) and SIGPIPE are
// ignored, the first SIGTERM sets the stop flag, and the second ends the
// process at once (see StopHandling: an interactive program takes SIGHUP
// as well, and a short one ends at once on the first).  The handler only
// counts, notes the first signal, makes stopWakeDescriptor readable at the
// first and wakes a thread of this object's own at the one that ends the
// process at once (the signals taken are unblocked in the thread that
// makes the object); that thread passes the SIGTERM on to the
// outside program running now (to its process group when it has one, and
// SIGKILL after ProcessRequest::kGraceSeconds), runs the end set with
// setAtOnceEnd on `endFiles`, and ends the process with its exit code
// (endProcessAtOnce).  Without endFiles or an end the process ends with
// kEndedAtOnceExitCode.  One per process.
class HostStopSignal final : public StopSignal {
 public:
  explicit HostStopSignal(FileSystem* endFiles = nullptr,
                          StopHandling handling = StopHandling::kBetweenSteps);
  ~HostStopSignal() override;
  HostStopSignal(const HostStopSignal&) = delete;
  HostStopSignal& operator=(const HostStopSignal&) = delete;

  [[nodiscard]] bool stopRequested() const override;
  [[nodiscard]] bool endAtOnceRequested() const override;
  void setAtOnceEnd(AtOnceEnd end) override;
  [[nodiscard]] int stopExitCode() const override;

 private:
  void watch();
  [[noreturn]] void endAtOnce();

  FileSystem* endFiles_;
  std::mutex endLock_;  // guards end_; held by an end at once to the last
  AtOnceEnd end_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  int stopRead_ = -1;  // readable from the first request on
  int stopWrite_ = -1;
  std::thread watcher_;
};

// A descriptor of the process's stop signal that becomes readable at the
// first request to stop and stays so (nothing is ever read from it), for a
// wait on the keyboard or another descriptor to poll beside its own; -1
// while no HostStopSignal lives.
[[nodiscard]] int stopWakeDescriptor();

// Ends the process at once with `exitCode`, whatever the run's thread is
// doing: no destructors run and no buffers are flushed, the kernel closes
// the files and lets go of every lock.  The one place where a run that a
// second SIGTERM stops leaves.
[[noreturn]] void endProcessAtOnce(int exitCode);

// The free memory figure of a /proc/meminfo text: MemAvailable in bytes, or
// nothing when the line is missing.
[[nodiscard]] std::optional<std::uint64_t> memAvailableFrom(std::string_view meminfo);

}  // namespace korva::platform
