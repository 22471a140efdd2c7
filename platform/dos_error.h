// DOS error codes and the one fatal error type of the system.
//
// Expected failures (an open that a task checks, an area in use) come back as
// DOS codes in a DosResult/DosStatus.  Unexpected ones (a short read of a
// fixed record, disk full, a missing file that must exist) are thrown as
// DosError, caught once at the top of the program by the run-time error
// report.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace korva::platform {

// Codes as DOS and the run-time library report them.
namespace dos {
inline constexpr std::uint16_t kOk = 0;
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kInvalidAccessCode = 12;
inline constexpr std::uint16_t kInvalidDrive = 15;
inline constexpr std::uint16_t kCurrentDirectory = 16;
inline constexpr std::uint16_t kNotSameDevice = 17;
inline constexpr std::uint16_t kNoMoreFiles = 18;
inline constexpr std::uint16_t kSharingViolation = 32;
inline constexpr std::uint16_t kLockViolation = 33;
inline constexpr std::uint16_t kFileExists = 80;
inline constexpr std::uint16_t kDiskRead = 100;   // short read of a record
inline constexpr std::uint16_t kDiskWrite = 101;  // disk full
inline constexpr std::uint16_t kFileNotOpen = 103;
inline constexpr std::uint16_t kWriteProtected = 150;
inline constexpr std::uint16_t kHardwareFailure = 162;
}  // namespace dos

// Maps a host errno value to the DOS code that names the same failure.
[[nodiscard]] std::uint16_t dosCodeFromErrno(int err);

// The fatal error.  `address` is "NIL" or a stable code-location id of the
// form "XXXX:XXXX" (see codeAddress).
class DosError : public std::runtime_error {
 public:
  DosError(std::uint16_t code, std::string address, const std::string& what)
      : std::runtime_error(what), code_(code), address_(std::move(address)) {}
  [[nodiscard]] std::uint16_t code() const { return code_; }
  [[nodiscard]] const std::string& address() const { return address_; }

 private:
  std::uint16_t code_;
  std::string address_;
};

// A stable "XXXX:XXXX" id for a place in the code, from a short tag such as
// "radata/file_header:read".  Same tag, same id, on every build.
[[nodiscard]] std::string codeAddress(std::string_view tag);

[[noreturn]] void throwDosError(std::uint16_t code, std::string_view tag, const std::string& what);

}  // namespace korva::platform
