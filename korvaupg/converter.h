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
inline constexpr int kConverted = 0;
inline constexpr int kUsageError = 1;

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
// name).  Returns the exit code: 0 after a conversion or --help/--version,
// 1 after the usage text or a refusal.  An unexpected file failure ends the
// run with a run-time error line; the exit code is then the DOS error code.
// While the new file is written, an end at once of `stop` (the program's
// first termination request) removes its temporary: the converted file is
// then either not there or whole.
[[nodiscard]] int runConverter(platform::FileSystem& fs, platform::Console& console,
                               std::span<const std::string> args, platform::StopSignal* stop = nullptr);

}  // namespace korva::upgrade
