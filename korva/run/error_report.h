// The run-time error report: when an unexpected failure ends a run, KORVA.ERR
// in the start directory gets a report, the console and the activity log say
// where to find it, KORVA.DAT is saved and the activity log merged as at a
// normal end, and the process ends with exit code 3.  The console lines of
// the report are error lines (standard error).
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

inline constexpr int kRuntimeErrorExitCode = 3;

// What is known of where and why a run failed, beyond its code and address.
struct FailureDetail {
  std::string tag;        // the place's tag ("run/text_file:write-in-write"), or empty
  std::string operation;  // what was being done ("writing"), or empty
  std::string path;       // the DOS path it was done to, or empty
  std::string message;    // an internal fault's own description, or empty
};

// The line that says where a run failed: "Runtime error 101 at XXXX:XXXX
// (tag): writing /host/path", the path as the host names it; an internal
// fault gets its own description in place of the operation.  Empty when
// the detail is.
[[nodiscard]] std::string failureLine(RunContext& ctx, std::uint16_t code, std::string_view address,
                                      const FailureDetail& detail);

// Writes the report for a failure with `code` at `address` ("XXXX:XXXX" or
// "NIL") and ends the run's files.  The activity log and the console also
// get the failure line of `detail`, when it says anything.  Returns the process exit code,
// kRuntimeErrorExitCode.  When KORVA.ERR cannot be written the whole report
// is shown on the console (standard error) instead; KORVA.DAT is saved and
// the activity log merged all the same.
[[nodiscard]] int reportRuntimeError(RunContext& ctx, std::uint16_t code, std::string_view address,
                                     const FailureDetail& detail);
[[nodiscard]] int reportRuntimeError(RunContext& ctx, std::uint16_t code, std::string_view address);

}  // namespace korva::run
