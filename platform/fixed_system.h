// Substitutes of the host services for tests: a clock that says what the
// test sets, random numbers from a list, an environment from a map, a
// process runner that records commands, a stop signal set by hand.
#pragma once

#include <algorithm>
#include <functional>
#include <map>

#include "platform/system.h"

namespace korva::platform {

class FixedClock final : public Clock {
 public:
  explicit FixedClock(DateTime now = DateTime{1993, 4, 22, 12, 0, 0, 0, 4}) : now_(now) {}
  [[nodiscard]] DateTime now() override { return now_; }
  void set(const DateTime& now) { now_ = now; }
  // Moves the clock on (or back), carrying into minutes, days, months and
  // years and keeping the weekday right.
  void advanceSeconds(long long seconds);

 private:
  DateTime now_;
};

// Returns the listed values in turn (each reduced below the range asked
// for), starting again after the last; remembers the seeds it was given.
class FixedRandom final : public Random {
 public:
  explicit FixedRandom(std::vector<std::uint32_t> values = {0}) : values_(std::move(values)) {}
  void seed(std::uint32_t seed) override { seeds_.push_back(seed); }
  std::uint32_t next(std::uint32_t range) override;
  [[nodiscard]] const std::vector<std::uint32_t>& seeds() const { return seeds_; }

 private:
  std::vector<std::uint32_t> values_;
  std::size_t index_ = 0;
  std::vector<std::uint32_t> seeds_;
};

class FixedEnvironment final : public Environment {
 public:
  // Names are kept in capitals, as DOS keeps them.
  void set(std::string_view name, std::string value);
  void unset(std::string_view name);
  [[nodiscard]] std::optional<std::string> get(std::string_view name) override;
  [[nodiscard]] std::uint64_t freeMemory() override { return freeMemory_; }
  [[nodiscard]] std::string operatingSystem() override { return operatingSystem_; }
  void setFreeMemory(std::uint64_t bytes) { freeMemory_ = bytes; }
  void setOperatingSystem(std::string text) { operatingSystem_ = std::move(text); }

 private:
  std::map<std::string, std::string> values_;
  std::uint64_t freeMemory_ = 512ull * 1024 * 1024;
  std::string operatingSystem_ = "Linux 6.1.0";
};

// Records every command and answers with the result of `respond` (exit code
// 0 by default).  A test may run the real thing from `respond`, or create
// the files an archiver would.
class RecordingProcessRunner final : public ProcessRunner {
 public:
  struct Call {
    std::string program;
    std::vector<std::string> args;
    // What execute() was asked for besides the words (run(): the defaults
    // of a plain run, standard input inherited).
    std::string workingDirectory;
    std::string standardInput;
    int timeoutSeconds = 0;
  };
  using Responder = std::function<ProcessResult(const Call&)>;

  RecordingProcessRunner() = default;
  explicit RecordingProcessRunner(Responder respond) : respond_(std::move(respond)) {}
  ProcessResult run(const std::string& program, const std::vector<std::string>& args) override;
  ProcessResult execute(const ProcessRequest& request) override;
  [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }

 private:
  Responder respond_;
  std::vector<Call> calls_;
};

// Thrown by ManualStopSignal::requestEndAtOnce in place of the end of the
// process, so that a test sees the run left where it stood.  Not a
// std::exception: nothing in the run takes it for an error of its own.
struct EndedAtOnce {
  int exitCode = 0;
};

class ManualStopSignal final : public StopSignal {
 public:
  [[nodiscard]] bool stopRequested() const override { return requests_ > 0; }
  [[nodiscard]] bool endAtOnceRequested() const override { return requests_ > 1; }
  void setAtOnceEnd(AtOnceEnd end) override { end_ = std::move(end); }
  // The first termination request.
  void request() { requests_ = std::max(requests_, 1); }
  // The second: runs the end set (with `files`) on the caller's thread and
  // throws EndedAtOnce with its exit code.  The run's end waits for a log
  // line being written, so a test calls it from outside one.
  [[noreturn]] void requestEndAtOnce(FileSystem& files);
  [[nodiscard]] bool atOnceEndSet() const { return static_cast<bool>(end_); }

 private:
  int requests_ = 0;
  AtOnceEnd end_;
};

}  // namespace korva::platform
