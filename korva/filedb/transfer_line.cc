/*
 * Recognises a sent file in one log line by trying several line forms in turn and splitting the
 * path found into name and directory. For the mailer's log the caller runs updateRequestFlag over
 * the lines in order and passes the flag in, since the parser keeps nothing between calls. The
 * directory comes out without its drive, to be compared with area paths by pathEndsWithDirectory
 * or looked up among directoryEndings.
 */
#include "korva/filedb/transfer_line.h"

namespace korva::filedb {
namespace {

bool contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

std::string_view trimBlanks(std::string_view s, bool left, bool right) {
  std::size_t a = 0, b = s.size();
  if (left)
    while (a < b && s[a] == ' ') ++a;
  if (right)
    while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

// Everything up to and including the first `p` removed ("" when p is absent).
std::string_view after(std::string_view s, std::string_view p) {
  const auto at = s.find(p);
  return at == std::string_view::npos ? std::string_view() : s.substr(at + p.size());
}

}  // namespace

void updateRequestFlag(std::string_view line, bool& flag) {
  if (contains(line, "FREQ"))
    flag = true;
  else if (!contains(line, "Sent"))
    flag = false;
}

std::optional<SentFile> parseTransferLine(std::string_view line, bool fileRequests, bool requestFlag) {
  // Every step cuts a piece of the line; only the result is copied.
  std::string_view text = line;
  bool matched = false;
  bool byName = false;
  if (!fileRequests && contains(text, "Download [")) {
    const auto close = text.find(']');
    // Skips the bracket and the blank behind it: "Download [5] C:\A.ZIP" leaves "C:\A.ZIP". A
    // bracket at the very end, or none, leaves an empty text, which is refused below for having no
    // name.
    text = close == std::string_view::npos || close + 2 > text.size() ? std::string_view()
                                                                      : text.substr(close + 2);
    text = trimBlanks(text, false, true);
    matched = true;
  } else if (fileRequests) {
    if (contains(text, "Sent ") && requestFlag) {
      text = after(text, "Sent ");
      const auto semicolon = text.find(';');
      if (semicolon != std::string_view::npos) text = text.substr(0, semicolon);
      matched = true;
    }
    // This cut and the trimming happen even when nothing has matched yet, so the forms below see
    // the shortened text.
    if (contains(text, "-DRIVE\\")) text = after(text, "-DRIVE\\");
    text = trimBlanks(text, true, true);
  }
  // "Z-SEND: A.ZIP, 100" is cut behind the first colon after "-SEND" and before the comma, leaving
  // "A.ZIP". Such a file is looked up by its name.
  if (!matched && contains(text, "-SEND")) {
    text = text.substr(text.find("-SEND") + 1);
    text = after(text, ":");
    const auto comma = text.find(',');
    if (comma != std::string_view::npos) text = text.substr(0, comma);
    text = trimBlanks(text, true, true);
    matched = true;
    byName = true;
  }
  // The word joined to "Sent-" is dropped as well: "Sent-Z C:\FILES\A.ZIP" leaves
  // "C:\FILES\A.ZIP".
  if (!matched && contains(text, "Sent-")) {
    text = after(text, "Sent-");
    text = after(text, " ");
    text = trimBlanks(text, true, true);
    matched = true;
  }
  if (!matched) return std::nullopt;
  SentFile sent;
  sent.byName = byName;
  // A colon separates too, so "C:A.ZIP" splits into "C:" and "A.ZIP".
  const auto slash = text.find_last_of("\\:");
  std::string_view directory =
      slash == std::string_view::npos ? std::string_view() : text.substr(0, slash + 1);
  sent.name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  if (sent.name.empty()) return std::nullopt;  // names no file; header lines have empty names
  if (sent.name.size() > 12) sent.name.resize(12);
  // The limit applies with the drive still in place, so a long path starting with "C:\" keeps 47
  // characters of directory.
  directory = directory.substr(0, 50);
  const auto colon = directory.find(':');
  if (colon != std::string_view::npos)
    directory = colon + 2 <= directory.size() ? directory.substr(colon + 2) : std::string_view();
  sent.directory = directory;
  return sent;
}

bool pathEndsWithDirectory(std::string_view areaPath, std::string_view directory) {
  if (directory.empty() || directory.size() > areaPath.size()) return false;
  if (areaPath.substr(areaPath.size() - directory.size()) != directory) return false;
  const std::size_t at = areaPath.size() - directory.size();
  // The match must cover the whole path, follow a separator or begin with one itself.
  return at == 0 || areaPath[at - 1] == '\\' || areaPath[at - 1] == ':' || directory.front() == '\\';
}

// "C:\FILES\" gives "C:\FILES\", "\FILES\", "FILES\" and "\", the same boundaries that
// pathEndsWithDirectory accepts. The results are views into areaPath, which must outlive them.
std::vector<std::string_view> directoryEndings(std::string_view areaPath) {
  std::vector<std::string_view> endings;
  for (std::size_t at = 0; at < areaPath.size(); ++at)
    if (at == 0 || areaPath[at] == '\\' || areaPath[at - 1] == '\\' || areaPath[at - 1] == ':')
      endings.push_back(areaPath.substr(at));
  return endings;
}

}  // namespace korva::filedb
