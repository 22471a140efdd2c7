/*
 * Fills one template line with the values of its macros and, once something was replaced, lays the
 * line out again inside its frame. expandMacros hides the last character, then walks kMacros once:
 * findMacro gives the position and valueOf the text to put there. Each pass works on the line that
 * the earlier passes left, so the order of the table matters, and a value that itself holds a
 * later macro can be expanded too.
 */
#include "korva/writer/macro_expander.h"

#include <array>
#include <optional>

#include "common/text.h"
#include "korva/writer/bulletin_writer.h"

namespace korva::bulletins {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};

// Negative values count as 0; cast straight to unsigned, -1 would become a huge number.
std::string twoDigit(int value) { return twoDigits(static_cast<unsigned>(value < 0 ? 0 : value)); }

enum class Macro {
  kSysop,
  kBbs,
  kNum,
  kBytes,
  kAreaNumber,
  kArea,
  kLdate,
  kSdate,
  k12Time,
  k24Time,
  kDls,
  kCost,
  kMedia
};

struct MacroName {
  Macro macro;
  std::string_view text;
};

// "%AREA" is also the start of "%AREA#": tried first, it would turn "%AREA#" into the area's name
// and a stray "#".
constexpr std::array<MacroName, 13> kMacros = {{
    {Macro::kSysop, "%SYSOP"},
    {Macro::kBbs, "%BBS"},
    {Macro::kNum, "%NUM"},
    {Macro::kBytes, "%BYTES"},
    {Macro::kAreaNumber, "%AREA#"},
    {Macro::kArea, "%AREA"},
    {Macro::kLdate, "%LDATE"},
    {Macro::kSdate, "%SDATE"},
    {Macro::k12Time, "%12TIME"},
    {Macro::k24Time, "%24TIME"},
    {Macro::kDls, "%DLS"},
    {Macro::kCost, "%COST"},
    {Macro::kMedia, "%MEDIA"},
}};

// Without an area record the attributes read as 0, so %AREA gives an empty text, %COST gives "0"
// and %MEDIA gives "HARD DISK".
std::string valueOf(Macro macro, const MacroContext& c) {
  const std::uint8_t attributes = c.area ? c.area->areaAttributes : 0;
  switch (macro) {
    case Macro::kSysop:
      return c.sysopName;
    case Macro::kBbs:
      return c.systemName;
    case Macro::kNum:
      return c.statistics.files;
    case Macro::kBytes:
      return c.statistics.bytes;
    case Macro::kAreaNumber:
      return std::to_string(c.areaNumber);
    case Macro::kArea:
      return c.area ? c.area->areaName.text() : std::string();
    case Macro::kLdate:
      return longDateText(c.now);
    case Macro::kSdate:
      return shortDateText(c.now);
    case Macro::k12Time:
      return twelveHourText(c.now);
    case Macro::k24Time:
      return twentyFourHourText(c.now);
    case Macro::kDls:
      return c.statistics.downloads;
    case Macro::kCost:
      if (attributes & radata::FileAreaRecord::kFreeOfCharge) return "FREE";
      return std::to_string(c.area ? c.area->areaCost : 0);
    case Macro::kMedia:
      return (attributes & radata::FileAreaRecord::kOnCdRom) ? "CD-ROM" : "HARD DISK";
  }
  return {};
}

// For %SYSOP the position is found in an upper-cased copy but used on the original line, so
// upperCase must keep the length.
std::optional<std::size_t> findMacro(const std::string& line, const MacroName& name) {
  const std::size_t at = name.macro == Macro::kSysop ? upperCase(line).find(name.text) : line.find(name.text);
  if (at == std::string::npos) return std::nullopt;
  return at;
}

}  // namespace

std::string longDateText(const DateTime& t) {
  // A month outside 1 to 12 has no name but keeps its blank: month 0, day 5 of 1996 gives " 5,
  // 1996".
  const std::string month = t.month >= 1 && t.month <= 12 ? std::string(kMonthNames[t.month - 1]) : "";
  return month + " " + std::to_string(t.day) + ", " + std::to_string(t.year);
}

std::string shortDateText(const DateTime& t) {
  return " " + twoDigit(t.month) + "-" + twoDigit(t.day) + "-" + std::to_string(t.year) + " ";
}

std::string twelveHourText(const DateTime& t) {
  const int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
  return twoDigit(hour) + ":" + twoDigit(t.minute) + (t.hour >= 12 ? "pm" : "am");
}

std::string twentyFourHourText(const DateTime& t) { return twoDigit(t.hour) + ":" + twoDigit(t.minute); }

std::string expandMacros(std::string_view input, const MacroContext& context) {
  std::string line = cutToLine(trimRight(input));
  if (line.empty()) return {};
  const std::size_t length = line.size();  // L
  const char second = length >= 2 ? line[1] : ' ';
  const char last = line.back();
  // The blank breaks up a macro at the end: "%BBS" is searched as "%BB ". Both ways out below put
  // the character back.
  line.back() = ' ';

  bool replaced = false;
  for (const MacroName& name : kMacros) {
    const auto at = findMacro(line, name);
    if (!at) continue;
    line =
        cutToLine(line.substr(0, *at) + valueOf(name.macro, context) + line.substr(*at + name.text.size()));
    replaced = true;
  }

  if (!replaced) {
    line.back() = last;
    return line;
  }

  // The framed line: column 2 and column L hold the frame, the text between
  // them is centred.
  if (line.size() >= 2) line[1] = ' ';
  // length is at least 1 here, so the subtraction cannot wrap. With L = 40, a line that grew to 50
  // is cut to 39.
  if (line.size() > length - 1) line.resize(length - 1);
  line = cutToLine(centreText(trimRight(trimLeft(line))));
  // The padding makes sure that index length - 1 exists for the frame character.
  if (line.size() < length) line.resize(length, ' ');
  if (length >= 2) line[1] = second;
  line[length - 1] = last;
  return line;
}

}  // namespace korva::bulletins
