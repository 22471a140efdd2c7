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
#include <string_view>
#include <utility>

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

// The name of one place in the program where an unexpected failure ends the
// run: "<subsystem>/<unit>:<point>", where the unit is the stem of the
// source file that holds the place ("run/text_file:write-line").  Only a
// literal of that form makes one, checked while compiling; every place has
// a tag of its own, and docs/error-addresses.md lists them with their
// addresses.
class ErrorTag {
 public:
  consteval ErrorTag(const char* text) : text_(text) {  // NOLINT: a literal is a tag
    if (!wellFormed(text_)) invalidErrorTag();
  }
  [[nodiscard]] constexpr std::string_view text() const { return text_; }

  // Lower-case words of letters, digits and "_" joined by "/", a ":", then
  // words of letters and digits joined by "-".
  [[nodiscard]] static constexpr bool wellFormed(std::string_view t) {
    const std::size_t colon = t.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == t.size()) return false;
    return wordsJoinedBy(t.substr(0, colon), '/', true) && wordsJoinedBy(t.substr(colon + 1), '-', false);
  }

 private:
  static constexpr bool wordsJoinedBy(std::string_view part, char joint, bool underscores) {
    bool wordOpen = false;
    for (const char c : part) {
      if (c == joint) {
        if (!wordOpen) return false;
        wordOpen = false;
      } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (underscores && c == '_')) {
        wordOpen = true;
      } else {
        return false;
      }
    }
    return wordOpen;
  }
  // Not constexpr: reaching it while compiling refuses the tag.
  static void invalidErrorTag() {}

  std::string_view text_;
};

// The fatal error.  `address` is "NIL" or the "XXXX:XXXX" address of the
// place's tag (codeAddress); `operation` and `path` say what was being done
// to which file when it failed ("writing", a DOS path), when that is known.
class DosError : public std::runtime_error {
 public:
  DosError(std::uint16_t code, std::string address, const std::string& what)
      : std::runtime_error(what), code_(code), address_(std::move(address)) {}
  DosError(std::uint16_t code, ErrorTag tag, std::string operation, std::string path);
  [[nodiscard]] std::uint16_t code() const { return code_; }
  [[nodiscard]] const std::string& address() const { return address_; }
  [[nodiscard]] const std::string& tag() const { return tag_; }
  [[nodiscard]] const std::string& operation() const { return operation_; }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::uint16_t code_;
  std::string address_;
  std::string tag_;
  std::string operation_;
  std::string path_;
};

// The "XXXX:XXXX" address of a tag: the 32-bit FNV-1a hash of its bytes,
// its high and its low 16 bits in upper-case hexadecimal.  Same tag, same
// address, on every build and host.
[[nodiscard]] std::string codeAddress(std::string_view tag);

// Throws the DosError of a failure at `tag` while doing `operation` to
// `path` ("reading", "C:\RA\FILES.RA"); either may be empty.
[[noreturn]] void throwDosError(std::uint16_t code, ErrorTag tag, std::string_view operation,
                                std::string_view path);

}  // namespace korva::platform
