// The macro expander of the listing headers: one line of a header template
// for one file area becomes the line shown at the top of that area's
// listing.
#pragma once

#include <string>
#include <string_view>

#include "encoding/stamp.h"
#include "korva/radata/file_area_record.h"

namespace korva::bulletins {

// What the caller worked out for the area, as decimal texts.
struct AreaStatistics {
  std::string files;
  std::string bytes;
  std::string downloads;
};

// Everything a macro can stand for, apart from the line itself.
struct MacroContext {
  std::string sysopName;   // CONFIG.RA
  std::string systemName;  // CONFIG.RA
  unsigned areaNumber = 0;
  const radata::FileAreaRecord* area = nullptr;  // the area's FILES.RA record
  AreaStatistics statistics;
  DateTime now;
};

// The macros, in the order they are looked for.  Each is replaced at its
// first occurrence only; "%SYSOP" matches in any letter case, the others in
// capitals only; "%AREA#" is tried before "%AREA".
//
//   %SYSOP %BBS %NUM %BYTES %AREA# %AREA %LDATE %SDATE %12TIME %24TIME %DLS
//   %COST %MEDIA
//
// The last character of the (right-trimmed) line takes no part in the
// search, so a macro that ends the line stays as written.  A line in which
// a macro was replaced is laid out again as a framed line of its original
// length L: its second and its last character are the frame, the text
// between them is re-centred on a 75-column line.  A line without macros
// comes back right-trimmed; an empty or blank line comes back empty.
[[nodiscard]] std::string expandMacros(std::string_view line, const MacroContext& context);

// Values of the date and time macros.
[[nodiscard]] std::string longDateText(const DateTime& t);   // "June 15, 1996"
[[nodiscard]] std::string shortDateText(const DateTime& t);  // " 06-15-1996 "
// A true 12-hour clock: 00:10 is "12:10am", 12:30 is "12:30pm", 13:05 is
// "01:05pm".
[[nodiscard]] std::string twelveHourText(const DateTime& t);
[[nodiscard]] std::string twentyFourHourText(const DateTime& t);  // "13:05"

}  // namespace korva::bulletins
