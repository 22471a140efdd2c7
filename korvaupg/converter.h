// korvaupg: turns a configuration file of layout 2.00 into one of layout
// 2.10, written beside it under the same name with the extension ".NEW".
// The old file is never changed.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/system.h"

namespace korva::upgrade {

// Exit codes.
inline constexpr int kConverted = 0;  // also: --help, --version, a file already in the current layout
inline constexpr int kRefused = 1;    // the file cannot be read, or its converted name is its own
inline constexpr int kUsageError = 2;

// Console attributes the converter writes in.
namespace colour {
inline constexpr std::uint8_t kGreen = 0x02;
inline constexpr std::uint8_t kLightGrey = 0x07;
inline constexpr std::uint8_t kLightRed = 0x0C;
inline constexpr std::uint8_t kWhite = 0x0F;
}  // namespace colour

// The name of the converted file: the extension of the argument's last
// component replaced by ".NEW" (appended when it has none).
[[nodiscard]] std::string convertedFileName(std::string_view oldPath);

// Runs the converter on the command-line arguments (without the program
// name); --help and --version count wherever they stand, another word
// beginning with "--" is a usage error.  Returns the exit code: 0 after a
// conversion, --help/--version, or for a file already in the current
// layout, 1 after a refusal, 2 after a usage error (error texts on standard
// error).  An unexpected file failure ends the run with a run-time error
// line; the exit code is then the DOS error code.
// While the new file is written, an end at once of `stop` (the program's
// first termination request) removes its temporary: the converted file is
// then either not there or whole.
// `env`, when given, lets a message about a file that cannot be read name
// the KORVA_DRIVE_x that is not set.
[[nodiscard]] int runConverter(platform::FileSystem& fs, platform::Console& console,
                               std::span<const std::string> args, platform::StopSignal* stop = nullptr,
                               platform::Environment* env = nullptr);

}  // namespace korva::upgrade
