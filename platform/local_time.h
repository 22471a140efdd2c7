// The one conversion between DateTime and the host's time_t: local time for
// the clock and for file stamps, UTC arithmetic for moving a date.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "encoding/stamp.h"
#include "platform/dos_error.h"

namespace korva::platform {

// The local date and time of `t`, weekday included (hundredths 0).
[[nodiscard]] DateTime localDateTime(std::time_t t);
// The time_t of a local date and time (daylight saving as the host has it),
// or nothing when the host cannot represent it.
[[nodiscard]] std::optional<std::time_t> localTimeOf(const DateTime& t);
// `t` moved on (or back) by `seconds`, carrying into minutes, days, months
// and years and keeping the weekday right; no daylight-saving jumps.
[[nodiscard]] DateTime addSeconds(const DateTime& t, long long seconds);

// Sets the modification (and access) time of a host file to a DOS stamp;
// returns 0 or the DOS code of the failure.
[[nodiscard]] std::uint16_t setHostFileStamp(const std::string& hostPath, std::uint32_t stamp);

}  // namespace korva::platform
