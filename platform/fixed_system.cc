#include "platform/fixed_system.h"

#include <ctime>

#include "platform/dos_path.h"

namespace korva::platform {

void FixedClock::advanceSeconds(long long seconds) {
  tm t{};
  t.tm_year = now_.year - 1900;
  t.tm_mon = now_.month - 1;
  t.tm_mday = now_.day;
  t.tm_hour = now_.hour;
  t.tm_min = now_.minute;
  t.tm_sec = now_.second;
  time_t base = ::timegm(&t);  // UTC arithmetic: no daylight-saving jumps
  time_t moved = base + static_cast<time_t>(seconds);
  tm out{};
  ::gmtime_r(&moved, &out);
  now_.year = out.tm_year + 1900;
  now_.month = out.tm_mon + 1;
  now_.day = out.tm_mday;
  now_.hour = out.tm_hour;
  now_.minute = out.tm_min;
  now_.second = out.tm_sec;
  now_.weekday = out.tm_wday;
}

std::uint32_t FixedRandom::next(std::uint32_t range) {
  if (values_.empty() || range == 0) return 0;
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

}  // namespace korva::platform
