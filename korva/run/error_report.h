// The run-time error report: when an unexpected failure ends a run, KORVA.ERR
// in the start directory gets a report, the console and the activity log say
// where to find it, KORVA.DAT is saved and the activity log merged as at a
// normal end, and the process ends with exit code 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korva::run {

struct RunContext;

// The message of an error code, or empty when the code has none.
[[nodiscard]] std::string_view errorMessage(std::uint16_t code);
// The extra console line (shown blinking), or empty.
[[nodiscard]] std::string_view errorConsoleLine(std::uint16_t code);
// " DOS", "n I/O", " Critical" or " Fatal" by the code's range.
[[nodiscard]] std::string_view errorKindWord(std::uint16_t code);

// Codes of internal faults the host maps to the report.
inline constexpr std::uint16_t kRangeCheckError = 201;
inline constexpr std::uint16_t kHeapOverflow = 203;
inline constexpr std::uint16_t kInvalidPointerOperation = 204;

// Writes the report for a failure with `code` at `address` ("XXXX:XXXX" or
// "NIL") and ends the run's files.  Returns the process exit code: 0, or 1
// when a virus alarm had already set exitCode to 1.  A
// failure while the report itself is written ends it without a further
// report; KORVA.DAT is saved and the activity log merged all the same.
[[nodiscard]] int reportRuntimeError(RunContext& ctx, std::uint16_t code, std::string_view address);

}  // namespace korva::run
