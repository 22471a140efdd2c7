// Clock, random numbers, environment, memory and operating system facts, and
// outside programs: the host services other than files and the console.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/stamp.h"

namespace korva::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Local date and time, as DOS's clock reports it.
  [[nodiscard]] virtual DateTime now() = 0;
  // Waits about `milliseconds` (a retry's pause).  Substitutes may return
  // at once.
  virtual void pause(int /*milliseconds*/) {}
};

class Random {
 public:
  virtual ~Random() = default;
  virtual void seed(std::uint32_t seed) = 0;
  // A number from 0 to range - 1.
  virtual std::uint32_t next(std::uint32_t range) = 0;
};

class Environment {
 public:
  virtual ~Environment() = default;
  // The value of an environment variable (name matched in capitals), or
  // nothing when unset.
  [[nodiscard]] virtual std::optional<std::string> get(std::string_view name) = 0;
  // Largest free memory block in bytes: the memory really available.
  [[nodiscard]] virtual std::uint64_t freeMemory() = 0;
  // "Linux 6.1.0" - the kernel's name and release.
  [[nodiscard]] virtual std::string operatingSystem() = 0;
};

struct ProcessResult {
  int exitCode = 0;  // the errorlevel; 256 + the signal number after a signal
  bool started = false;
  int signal = 0;         // the signal that ended the program (0: it exited)
  bool timedOut = false;  // stopped at the time limit (signal says how)
  // Ended by a write past fileSizeLimit, or stopped because withinBounds
  // said no (signal says how).
  bool overBound = false;
  int startError = 0;  // DOS error code when not started (2 not found, 5 not executable)
};

// One outside program to start, as an argument vector: no shell reads any
// of it.
struct ProcessRequest {
  // A host path, or a name without "/" that is looked up in PATH.
  std::string program;
  std::vector<std::string> args;
  // Host directory the program starts in; empty: the current directory.
  std::string workingDirectory;
  // Host file that is the program's standard input; empty: inherited.
  std::string standardInput = "/dev/null";
  // Host file that receives the program's standard output and error (made
  // anew, readable by the owner only); empty: both inherited.
  std::string standardOutput;
  // The program and its children form a process group of their own, so
  // that the time limit (and a request to stop the run) reaches them all
  // and the terminal's Ctrl-C does not.
  bool ownProcessGroup = true;
  // Seconds until the group gets SIGTERM, then (after kGraceSeconds) SIGKILL;
  // 0: no limit.
  int timeoutSeconds = 0;
  static constexpr int kGraceSeconds = 5;
  // The largest file the program and its children may write, in bytes (a
  // write past it ends the writer with SIGXFSZ); 0: no limit.
  std::uint64_t fileSizeLimit = 0;
  // Asked every kBoundCheckMs while the program runs; when it answers
  // false the group is stopped as at the time limit.  Empty: not asked.
  std::function<bool()> withinBounds;
  static constexpr int kBoundCheckMs = 100;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs program (a host path) with its arguments in the current directory
  // and waits for it; standard input, output and error are inherited.
  virtual ProcessResult run(const std::string& program, const std::vector<std::string>& args) = 0;
  // Starts the request and waits for it to end (or for its time limit).
  // Standard output and error are inherited unless the request names a
  // file for them.  The default, for substitutes
  // that only answer run(), ignores the directory, input and limit.
  virtual ProcessResult execute(const ProcessRequest& request) { return run(request.program, request.args); }
};

class FileSystem;

// The exit code of a run that a second termination request ended at once:
// 128 + SIGTERM, what a shell reports for a program ended by that signal.
inline constexpr int kEndedAtOnceExitCode = 128 + 15;

// Signals: Ctrl-C (SIGINT) never interrupts a run; SIGTERM asks it to end at
// the next safe point, and a second SIGTERM to end at once, wherever it
// stands.
class StopSignal {
 public:
  // What the run does before the process ends at once; it returns the exit
  // code.  It is called while the run's own work may still be going on
  // (from another thread, on the host), so it reaches files only through
  // the file system it is given, one of its own, and shares nothing else
  // with the run but what it guards itself.  It must not wait for the run.
  using AtOnceEnd = std::function<int(FileSystem& files)>;

  virtual ~StopSignal() = default;
  [[nodiscard]] virtual bool stopRequested() const = 0;
  // True once the second request has come.
  [[nodiscard]] virtual bool endAtOnceRequested() const = 0;
  // Sets (an empty function clears) what is done at an end at once; an end
  // in progress finishes first.  Without one the process ends at once with
  // kEndedAtOnceExitCode.
  virtual void setAtOnceEnd(AtOnceEnd end) = 0;
  // The exit code of a program that ends because a stop was asked: 128 +
  // the number of the signal that asked first, as a shell reports a program
  // ended by it (143 for SIGTERM, 129 for SIGHUP).
  [[nodiscard]] virtual int stopExitCode() const { return kEndedAtOnceExitCode; }
};

// How a program takes the requests to stop.
enum class StopHandling {
  // The nightly run: the first SIGTERM sets the flag (the run ends between
  // two tasks), the second ends the process at once.
  kBetweenSteps,
  // An interactive program: the first SIGTERM or SIGHUP (the terminal has
  // gone) sets the flag and wakes a wait for the keyboard
  // (stopWakeDescriptor), the second ends the process at once.
  kInteractive,
  // A short program: the first SIGTERM ends the process at once, through
  // the end set with setAtOnceEnd (which removes its work files).
  kAtOnce,
};

}  // namespace korva::platform
