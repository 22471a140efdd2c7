// The virus alarm: raised by the scan tasks when the scanner ends with an
// errorlevel from 1 to 254 (except 126 and 127).
#pragma once

#include <cstdint>
#include <string_view>

namespace korva::run {
struct RunContext;
}

namespace korva::external {

// Sets exitCode to 1; writes systemPath + "korva" + n + ".VIR" (n drawn from
// 0 to 998) with the lines "At " + time + " on " + date + ", " +
// virusScanner + " returned errorlevel " + e + ", indicating a possible
// virus was found in " + target, an empty line and "--- KORVA 2.10"; posts
// it from "KORVA 2.10" to the sysop of CONFIG.RA with the subject
// "Possible virus found" in the area of postArea's low byte; deletes the
// text; logs "!!! " + tag + " " + target + " CONTAINS A VIRUS"; puts the
// target on the alarm list (KORVA.ALM) when it names a file.  A refused
// post is logged by the message base and changes none of the rest.  A .VIR
// file that cannot be written ends the run through the run-time error
// report.
void raiseVirusAlarm(run::RunContext& ctx, std::string_view tag, std::string_view target,
                     std::uint16_t errorLevel);

// An archive that could not be scanned on `nights` nights (2 or more) is
// reported like an alarm: exitCode 1; a text of the lines "At " + time +
// " on " + date + ", " + archive + " could not be scanned for viruses, for
// the " + nights + " nights counted: " + why, an empty line and
// "--- KORVA 2.10" posted as above with the subject "Archive not scanned";
// and "!!! " + tag + " " + archive + " could not be scanned on " + nights +
// " nights - " + why logged.
void raiseUnscannedAlarm(run::RunContext& ctx, std::string_view tag, std::string_view archive,
                         unsigned nights, std::string_view why);

}  // namespace korva::external
