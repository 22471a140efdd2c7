/*
 * Splits a roff page into its sections and takes from their text the options, environment
 * variables and paragraph tags it names. readManPage stores raw lines per section heading;
 * ManPage::text and ManPage::tags pass them through plainText only when asked. The three scanners
 * work on any string and return sorted sets, so repeated names count once.
 */
#include "support/man_page.h"

#include <fstream>
#include <regex>
#include <stdexcept>

namespace korva::test {

// Lines before the first .SH land under the empty section name, and a heading that occurs twice
// gathers both bodies in one entry. A heading with no lines after it gets no entry.
ManPage readManPage(const std::string& program) {
  const std::string path = std::string(KORVA_SOURCE_DIR) + "/docs/man/" + program + ".1";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  ManPage page;
  std::string section;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      section = line.substr(4);
      // A quoted heading such as "EXIT STATUS" is stored without its quotes, so callers look it up
      // by the bare name.
      if (section.size() >= 2 && section.front() == '"') section = section.substr(1, section.size() - 2);
      continue;
    }
    page.sections[section].push_back(line);
  }
  return page;
}

// For example, ".BR \-\-repair" loses its macro and reads "--repair", while a macro without
// arguments, such as ".TP", becomes an empty string.
std::string plainText(const std::string& roffLine) {
  std::string text = roffLine;
  if (!text.empty() && text.front() == '.') {
    const auto blank = text.find(' ');
    text = blank == std::string::npos ? "" : text.substr(blank + 1);
  }
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') continue;
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      if (next == '-') {
        out += '-';
      } else if (next == 'e') {
        out += '\\';
      } else if (next == 'f' && i + 1 < text.size()) {
        ++i;  // \fB, \fR, ...
      } else if (next == '(' && i + 2 < text.size()) {
        i += 2;  // \(bu, ...
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string ManPage::text(const std::string& section) const {
  std::string out;
  auto it = sections.find(section);
  if (it == sections.end()) return out;
  for (const std::string& line : it->second) out += plainText(line) + "\n";
  return out;
}

std::vector<std::string> ManPage::tags(const std::string& section) const {
  std::vector<std::string> out;
  auto it = sections.find(section);
  if (it == sections.end()) return out;
  const auto& lines = it->second;
  // The bound i + 1 skips a .TP on the section's last line, which has no tag line after it.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind(".TP", 0) == 0) out.push_back(plainText(lines[i + 1]));
  return out;
}

Names optionsIn(const std::string& text) {
  // The lookahead does not consume the character after an option, so in "-a -b" the blank is still
  // there to introduce "-b".
  static const std::regex option(R"((^|[^A-Za-z0-9_-])(--[a-z][a-z-]*[a-z]|-[A-Za-z])(?![A-Za-z0-9_-]))");
  Names out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
    out.insert((*it)[2]);
  return out;
}

Names longOptionsIn(const std::string& text) {
  Names out;
  for (const std::string& option : optionsIn(text))
    if (option.rfind("--", 0) == 0) out.insert(option);
  return out;
}

Names variablesIn(const std::string& text) {
  // A dot or backslash on either side, or a colon before it, rules a word out. The optional <...>
  // part keeps a placeholder such as KORVA_DRIVE_<letter> in one match.
  static const std::regex word(R"(([^A-Za-z0-9_.\\:]|^)([A-Z][A-Z0-9_]*(<[a-z]+>)?)(?![A-Za-z0-9_.\\]))");
  static const Names known{"RA", "COMSPEC", "PATH", "TERM"};
  Names out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[2];
    if (name.rfind("KORVA_DRIVE_", 0) == 0) {
      out.insert("KORVA_DRIVE_x");
    } else if (name.rfind("KORVA_", 0) == 0 || known.count(name) != 0) {
      out.insert(name);
    }
  }
  return out;
}

}  // namespace korva::test
