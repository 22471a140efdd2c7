#include "korva/filedb/transfer_line.h"

namespace korva::filedb {
namespace {

bool contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

std::string trimBlanks(std::string_view s, bool left, bool right) {
  std::size_t a = 0, b = s.size();
  if (left)
    while (a < b && s[a] == ' ') ++a;
  if (right)
    while (b > a && s[b - 1] == ' ') --b;
  return std::string(s.substr(a, b - a));
}

// Everything up to and including the first `p` removed ("" when p is absent).
std::string after(std::string_view s, std::string_view p) {
  const auto at = s.find(p);
  return at == std::string_view::npos ? std::string() : std::string(s.substr(at + p.size()));
}

}  // namespace

void updateRequestFlag(std::string_view line, bool& flag) {
  if (contains(line, "FREQ"))
    flag = true;
  else if (!contains(line, "Sent"))
    flag = false;
}

std::optional<SentFile> parseTransferLine(std::string_view line, bool fileRequests, bool requestFlag) {
  std::string text(line);
  bool matched = false;
  bool byName = false;
  if (!fileRequests && contains(text, "Download [")) {
    const auto close = text.find(']');
    text = close == std::string::npos || close + 2 > text.size() ? std::string() : text.substr(close + 2);
    text = trimBlanks(text, false, true);
    matched = true;
  } else if (fileRequests) {
    if (contains(text, "Sent ") && requestFlag) {
      text = after(text, "Sent ");
      const auto semicolon = text.find(';');
      if (semicolon != std::string::npos) text.resize(semicolon);
      matched = true;
    }
    if (contains(text, "-DRIVE\\")) text = after(text, "-DRIVE\\");
    text = trimBlanks(text, true, true);
  }
  if (!matched && contains(text, "-SEND")) {
    text = text.substr(text.find("-SEND") + 1);
    text = after(text, ":");
    const auto comma = text.find(',');
    if (comma != std::string::npos) text.resize(comma);
    text = trimBlanks(text, true, true);
    matched = true;
    byName = true;
  }
  if (!matched && contains(text, "Sent-")) {
    text = after(text, "Sent-");
    text = after(text, " ");
    text = trimBlanks(text, true, true);
    matched = true;
  }
  if (!matched) return std::nullopt;
  SentFile sent;
  sent.byName = byName;
  const auto slash = text.find_last_of("\\:");
  std::string directory = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
  sent.name = slash == std::string::npos ? text : text.substr(slash + 1);
  if (sent.name.size() > 12) sent.name.resize(12);
  if (directory.size() > 50) directory.resize(50);
  const auto colon = directory.find(':');
  if (colon != std::string::npos)
    directory = colon + 2 <= directory.size() ? directory.substr(colon + 2) : "";
  sent.directory = directory;
  return sent;
}

bool pathEndsWithDirectory(std::string_view areaPath, std::string_view directory) {
  if (directory.empty() || directory.size() > areaPath.size()) return false;
  if (areaPath.substr(areaPath.size() - directory.size()) != directory) return false;
  const std::size_t at = areaPath.size() - directory.size();
  return at == 0 || areaPath[at - 1] == '\\' || areaPath[at - 1] == ':' || directory.front() == '\\';
}

}  // namespace korva::filedb
