#include "platform/fixed_system.h"

#include <ctime>

#include "platform/dos_path.h"
#include "platform/local_time.h"

namespace korva::platform {

void FixedClock::advanceSeconds(long long seconds) { now_ = addSeconds(now_, seconds); }

std::uint32_t FixedRandom::next(std::uint32_t range) {
  // An empty list or a zero range gives 0 without using up a value, which also avoids a division
  // by zero.
  if (values_.empty() || range == 0) return 0;
  // With values 5 and 12 and a range of 10, successive calls return 5, 2, 5.
  std::uint32_t v = values_[index_ % values_.size()];
  ++index_;
  return v % range;
}

void FixedEnvironment::set(std::string_view name, std::string value) {
  values_[dosUpper(name)] = std::move(value);
}

void FixedEnvironment::unset(std::string_view name) { values_.erase(dosUpper(name)); }

std::optional<std::string> FixedEnvironment::get(std::string_view name) {
  auto it = values_.find(dosUpper(name));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

ProcessResult RecordingProcessRunner::run(const std::string& program, const std::vector<std::string>& args) {
  // Recorded before the responder runs, so the call is listed even if the responder throws.
  calls_.push_back({program, args, {}, {}, 0});
  if (respond_) return respond_(calls_.back());
  return ProcessResult{0, true};
}

ProcessResult RecordingProcessRunner::execute(const ProcessRequest& request) {
  calls_.push_back({request.program, request.args, request.workingDirectory, request.standardInput,
                    request.timeoutSeconds});
  if (respond_) return respond_(calls_.back());
  return ProcessResult{0, true};
}

void ManualStopSignal::requestEndAtOnce(FileSystem& files) {
  // Set first, so that the end handler already sees both stop queries answer true.
  requests_ = 2;
  const int code = end_ ? end_(files) : kEndedAtOnceExitCode;
  throw EndedAtOnce{code};
}

}  // namespace korva::platform
