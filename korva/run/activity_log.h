// The activity log of a korva run.  Lines go to a temporary log in the start
// directory ("logtemp.<n>", one file per run) and are appended to the
// configured log file (korvaLogFile) at the end of the run.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "encoding/stamp.h"
#include "platform/file_system.h"

namespace korva::run {

struct RunContext;

// Copies of korva that append to the same shared file (korvaLogFile when
// they merge their temporary logs, KORVA.ERR) take turns: each holds a
// region lock on this byte of the file (far beyond any data a DOS program
// writes, below the platform's sharing sentinel) while it appends.
inline constexpr std::uint64_t kAppendTurnLockOffset = 0x2000000000000000ull;

// Takes the append-turn lock of an open file, waiting while another copy
// holds it (each attempt waits out the platform's sharing retries).  A copy
// that still holds it after some 30 seconds has hung in the middle of its
// append: DosError 33 then.  The lock goes with the file's close.
void takeAppendTurn(platform::File& file, const std::string& path);

// The line as written for `message` at time `now`: with form byte 0
// "> 5-Jan 14:03:09 KORVA " + message, otherwise "> 14:03:09 " + message.
[[nodiscard]] std::string formatLogLine(std::uint8_t form, const DateTime& now, std::string_view message);

// Creates the temporary log with its two start lines.  Leftover temporary
// logs of runs that died are merged into korvaLogFile first, each after a
// line saying so; those of copies that are running now are left alone.
// Failure to create the log ends the run (DosError).
void openActivityLog(RunContext& ctx);

// Appends one dated line to the temporary log; every line is on disk before
// the call returns.  Does nothing while the log is not open.  A failing
// write ends the run (DosError).
void logLine(RunContext& ctx, std::string_view message);

// Writes the end lines, appends the temporary log to korvaLogFile (created
// with its header line when missing), deletes the run's temporary files and
// writes an empty line on the screen.  Does nothing when the log is not open.
void closeActivityLog(RunContext& ctx);

// Ends the log of a run that must end at once, wherever its task stands:
// `message` as the last dated line, then the end lines; the temporary log is
// appended to korvaLogFile and removed.  Every file is reached through
// `files` (a file system of the caller's own), and a line that the run is
// writing now is waited for at most kLineWriteWait; a log that cannot be
// finished so stays for the next run to merge.  Nothing is written to the
// log after it.
inline constexpr std::chrono::seconds kLineWriteWait{5};
void endActivityLogAtOnce(RunContext& ctx, platform::FileSystem& files, std::string_view message);

// The end-of-run clean-up of temporary files (part of closeActivityLog):
// files held open by another copy that is running now are not removed.
void deleteTemporaryFiles(RunContext& ctx);

}  // namespace korva::run
