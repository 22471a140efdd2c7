/*
 * Turns indexes and random draws into the text of a generated board, such as names, handles, file
 * names and descriptions, and adds small date helpers. Functions that take only an index compute
 * their result from it alone, while those that take the generator advance it, so the order of
 * calls shapes what is drawn afterwards. Picks depend on the length and order of the word tables,
 * so editing a table changes the output for the same seed. Dates go through a day count, which
 * makes adding days and finding the weekday plain arithmetic.
 */
#include "tools/synthetic_text.h"

#include <array>
#include <cstdio>

namespace korva::fixture {
namespace {

constexpr std::array<std::string_view, 40> kFirstNames = {
    "Ann",  "Bob",   "Carl",  "Dora", "Erik", "Fay",   "Gus",   "Hilda", "Ivan",  "Jane",
    "Karl", "Lena",  "Mark",  "Nina", "Otto", "Paula", "Quinn", "Rosa",  "Sam",   "Tina",
    "Ulf",  "Vera",  "Walt",  "Xena", "Yuri", "Zoe",   "Arno",  "Bea",   "Cyril", "Dag",
    "Edna", "Fritz", "Greta", "Hank", "Irma", "Jonas", "Kim",   "Lars",  "Mia",   "Ned"};
constexpr std::array<std::string_view, 25> kLastNames = {
    "Archer", "Baker",  "Carter", "Dunn",  "Eliot", "Fisher", "Grant", "Hale",  "Irwin",
    "Jensen", "Keller", "Lund",   "Moss",  "Nolan", "Olsen",  "Price", "Quist", "Rhodes",
    "Stone",  "Tate",   "Unger",  "Vance", "Weber", "Young",  "Zeller"};
constexpr std::array<std::string_view, 12> kLocations = {
    "NEW YORK, NY", "st. louis,mo", "Boston, MA", "SEATTLE WA", "portland, or", "Austin, Tx",
    "CHICAGO, IL",  "san jose,ca",  "Miami,  FL", "denver co",  "OSLO, NORWAY", "a  b"};
// The first eight are first words and the last eight are second words; userHandle relies on this
// split.
constexpr std::array<std::string_view, 16> kHandleWords = {"Blue", "Red",   "Night", "Iron", "Silver", "Wild",
                                                           "Dark", "Swift", "Fox",   "Owl",  "Hawk",   "Wolf",
                                                           "Byte", "Modem", "Raven", "Comet"};
constexpr std::array<std::string_view, 20> kAreaTopics = {
    "Games for DOS",   "Utilities",         "Communications", "Graphics",
    "Music and Sound", "Programming",       "Windows 3.1",    "OS/2",
    "Text Files",      "Business",          "Education",      "Hamradio",
    "BBS Software",    "Fidonet Nodelists", "Virus Scanners", "Archivers",
    "Desktop Tools",   "Printer Drivers",   "Shareware Hits", "Uploads"};
// Stems have three or four letters, so that with five or four digits the name before the dot is
// eight characters.
constexpr std::array<std::string_view, 24> kStems = {
    "PKZ",  "ARJ",  "GAME", "UTIL", "EDIT", "TERM", "DOOM", "QMOD", "FONT", "DISK", "TOOL", "NODE",
    "SCAN", "MAIL", "CHAT", "PRNT", "BASE", "MENU", "DRAW", "PLAY", "ZIPR", "LIST", "TIME", "WORD"};
// Words of descriptions; two carry code page 437 letters (u-umlaut 81h,
// sharp s E1h, e-acute 82h), as German and French uploads do.
constexpr std::array<std::string_view, 50> kWords = {"shareware",
                                                     "utility",
                                                     "for",
                                                     "DOS",
                                                     "the",
                                                     "best",
                                                     "new",
                                                     "version",
                                                     "fast",
                                                     "archive",
                                                     "viewer",
                                                     "editor",
                                                     "with",
                                                     "full",
                                                     "source",
                                                     "game",
                                                     "adventure",
                                                     "graphics",
                                                     "VGA",
                                                     "support",
                                                     "modem",
                                                     "terminal",
                                                     "program",
                                                     "disk",
                                                     "cache",
                                                     "memory",
                                                     "manager",
                                                     "and",
                                                     "tools",
                                                     "fixes",
                                                     "update",
                                                     "release",
                                                     "register",
                                                     "players",
                                                     "network",
                                                     "mailer",
                                                     "points",
                                                     "nodelist",
                                                     "sound",
                                                     "blaster",
                                                     "printer",
                                                     "driver",
                                                     "fonts",
                                                     "TSR",
                                                     "menu",
                                                     "system",
                                                     "virus",
                                                     "scanner",
                                                     "Gr\x81\xE1"
                                                     "e",
                                                     "caf\x82"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Days since 1970-01-01 (proleptic Gregorian), and back.
long daysFromCivil(int y, int m, int d) {
  // January and February count as the last months of the year before, which puts the leap day at
  // the year's end.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. Subtracting 399 from a negative year makes the division
  // round down instead of toward zero.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Day of the year counted from March 1: January 1 has ten months before it, and (153 * 10 + 2) /
  // 5 gives 306.
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the shifted year is 1969, the era 4 and the day in the era 135080, and 4 *
  // 146097 + 135080 - 719468 is 0.
  return era * 146097 + doe - 719468;
}
void civilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // Takes out the leap days passed so far before dividing by 365: day 135080 becomes 134991, which
  // gives year 369 of the era.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Month 0 is March, so 10 and 11 are January and February, for which the next line adds back the
  // year.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

// The first name changes fastest: 41 gives "Bob Baker". After the 1000 combinations a counter is
// added, so 1000 gives "Ann Archer 1" and no two indexes share a name.
std::string userName(std::uint32_t i) {
  const std::size_t combos = kFirstNames.size() * kLastNames.size();
  std::string name = std::string(kFirstNames[i % kFirstNames.size()]) + " " +
                     std::string(kLastNames[(i / kFirstNames.size()) % kLastNames.size()]);
  if (i >= combos) name += " " + std::to_string(i / combos);
  return name;
}

std::string userLocation(SeededRandom& rng) { return std::string(kLocations[rng.below(kLocations.size())]); }

// Index 9 gives "Red Owl". The 64 pairs repeat from index 64 on, where the index itself is added:
// "Blue Fox 64".
std::string userHandle(std::uint32_t i) {
  return std::string(kHandleWords[i % 8]) + " " + std::string(kHandleWords[8 + (i / 8) % 8]) +
         (i >= 64 ? " " + std::to_string(i) : "");
}

// Areas count from 1. Area 21 starts the second round of the 20 topics and becomes "Games for DOS
// #2".
std::string areaName(std::uint32_t area) {
  std::string name = std::string(kAreaTopics[(area - 1) % kAreaTopics.size()]);
  if (area > kAreaTopics.size()) name += " #" + std::to_string((area - 1) / kAreaTopics.size() + 1);
  return name.substr(0, 40);
}

std::string entryFileName(SeededRandom& rng, std::uint32_t index, std::string_view extension) {
  static constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name(kStems[rng.below(kStems.size())]);
  std::string digits(4, '0');
  // Writes the index in base 36 from the right: 37 becomes 0011. Below 36^4 the four digits differ
  // for each index, whatever stem is drawn.
  std::uint32_t v = index;
  for (int i = 3; i >= 0; --i) {
    digits[i] = kDigits[v % 36];
    v /= 36;
  }
  // Stems of three letters leave room for a fifth digit (indexes beyond 36^4).
  if (name.size() == 3) digits.insert(digits.begin(), kDigits[v % 36]);
  return name + digits + "." + std::string(extension);
}

std::string descriptionLine(SeededRandom& rng, unsigned words, std::size_t maxLength) {
  std::string line;
  for (unsigned w = 0; w < words; ++w) {
    std::string_view word = kWords[rng.below(kWords.size())];
    // The 1 stands for the blank and is counted for the first word too, so the line never exceeds
    // maxLength. The first word that does not fit ends the line, even if a shorter one could
    // follow.
    if (line.size() + word.size() + 1 > maxLength) break;
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') line[0] = static_cast<char>(line[0] - 'a' + 'A');
  return line;
}

// Capitals are made of ASCII letters only, so the code page 437 letters in two of the words stay
// as they are.
std::string keywordWord(SeededRandom& rng) {
  std::string w(kWords[rng.below(kWords.size())]);
  for (char& c : w)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return w.substr(0, 15);
}

DateTime addDays(const DateTime& t, int days) {
  DateTime r = t;
  const long z = daysFromCivil(t.year, t.month, t.day) + days;
  civilFromDays(z, r.year, r.month, r.day);
  // Adding 11, which is 7 + 4, puts day 0 on Thursday and keeps the value positive before 1970:
  // day -1 gives 10 % 7 = 3, a Wednesday.
  r.weekday = static_cast<int>(((z % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return r;
}

// Month first, then day and two-digit year: June 14, 1995 becomes "06-14-95".
std::string dateText(const DateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", t.month, t.day, t.year % 100);
  return buf;
}

std::string timeText(const DateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

std::string_view monthName(int month) { return kMonths[(month - 1) % 12]; }

// Works from the date and does not read the weekday field, so that field need not be set.
std::string_view weekdayName(const DateTime& t) {
  const long z = daysFromCivil(t.year, t.month, t.day);
  return kWeekdays[((z % 7) + 11) % 7];
}

}  // namespace korva::fixture
