/*
 * Turns a ticket into an area tag and the name of a file to be replaced, and looks up the
 * directory for that tag in a configuration. Lines come through a reader function, so nothing here
 * opens a file. The replaced name is returned as it was found in the ticket: a caller must pass it
 * through refusalOfReplacedName before using it as a pattern.
 */
#include "korva/filedb/ticket.h"

#include "common/text.h"
#include "platform/dos_name.h"

namespace korva::filedb {
namespace {

constexpr std::size_t kTextCapacity = 50;

std::string cut(std::string s) {
  if (s.size() > kTextCapacity) s.resize(kTextCapacity);
  return s;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && isBlank(s[a])) ++a;
  while (b > a && isBlank(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

}  // namespace

TicketReplacement readTicket(const LineReader& ticket) {
  TicketReplacement out;
  std::string line;
  if (!ticket(line)) return out;
  // "Area UTILS" gives "UTILS". A first line of five characters or fewer gives an empty tag, for
  // which findAreaDirectory finds nothing.
  out.areaTag =
      cut(trimmed(upperCase(line.size() > 5 ? std::string_view(line).substr(5) : std::string_view())));
  while (ticket(line)) {
    const std::string words = trimmed(line);
    const auto blank = words.find_first_of(" \t");
    // The word is compared case-sensitively. A line holding "Replaces" alone has no blank after
    // trimming, so it is passed over and the search goes on.
    if (words.substr(0, blank) != "Replaces" || blank == std::string::npos) continue;
    out.replacedName = cut(trimmed(upperCase(std::string_view(words).substr(blank + 1))));
    break;
  }
  return out;
}

std::optional<std::string> refusalOfReplacedName(std::string_view name) {
  if (name.find_first_of("\\/:") != std::string_view::npos) return "a drive or directory is not allowed";
  if (name.find("..") != std::string_view::npos) return "\"..\" is not allowed";
  if (name.find_first_of(" \t") != std::string_view::npos) return "a name holds no blanks";
  // Judged by what DOS makes of it (the 8.3 mask), not by its spelling:
  // text after a "*" in a part, or past 8 and 3 characters, is ignored.
  const bool everything =
      (name.find_first_not_of("*?.") == std::string_view::npos && name.find('*') != std::string_view::npos) ||
      platform::matchesEveryDosName(name);
  if (everything) return "it would match every file";
  return std::nullopt;
}

// For the tag UTIL in "Area C:\FILES\UTIL UTIL", the hit inside the path follows a backslash and
// does not count. The second hit, at 19, does: the first 18 characters are kept, "Area " is
// dropped, and the result is "C:\FILES\UTIL\".
std::optional<std::string> findAreaDirectory(const LineReader& config, std::string_view tag) {
  if (tag.empty()) return std::nullopt;
  std::string line;
  while (config(line)) {
    std::size_t at = line.find(tag);
    while (at != std::string::npos) {
      const bool startsWord = at == 0 || isBlank(line[at - 1]);
      const bool endsWord = at + tag.size() == line.size() || isBlank(line[at + tag.size()]);
      if (startsWord && endsWord) break;
      // The search resumes one character on, so a tag inside a longer word does not hide a whole
      // one later in the line.
      at = line.find(tag, at + 1);
    }
    if (at == std::string::npos) continue;
    // The text before the tag (less the blank before it), without its first word.
    std::string before = at == 0 ? line : line.substr(0, at - 1);
    const auto blank = before.find(' ');
    before = blank == std::string::npos ? std::string() : before.substr(blank + 1);
    const std::string directory = trimmed(before);
    // The first line holding the tag decides. An empty directory ends the search even if a later
    // line names the area too.
    if (directory.empty()) return std::nullopt;
    return directory.back() == '\\' ? directory : directory + "\\";
  }
  return std::nullopt;
}

}  // namespace korva::filedb
