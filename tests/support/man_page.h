// ManPage: a man page of docs/man/ read as its reader sees it, for tests
// that hold the programs, the completion and the package's files against
// what the page says.
//
//   ManPage page = readManPage("korvachk");
//   optionsIn(page.text("SYNOPSIS"))          // {"--help", "--repair", ...}
//   page.tags("EXIT STATUS")                  // {"0", "1", ...}
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace korva::test {

using Names = std::set<std::string>;

struct ManPage {
  std::map<std::string, std::vector<std::string>> sections;  // ".SH NAME" -> its roff lines

  // A section's text without macros, quotes and escapes.
  [[nodiscard]] std::string text(const std::string& section) const;
  // The tag lines of a section's .TP paragraphs, as text.
  [[nodiscard]] std::vector<std::string> tags(const std::string& section) const;
};

// The page docs/man/<program>.1 of the source tree.
[[nodiscard]] ManPage readManPage(const std::string& program);

// A line of roff as it reads: no macro, no quotes, no escapes.
[[nodiscard]] std::string plainText(const std::string& roffLine);

// The options a text names: --word, and -X of one letter, as words of their
// own.
[[nodiscard]] Names optionsIn(const std::string& text);
[[nodiscard]] Names longOptionsIn(const std::string& text);

// The environment variables a text names: RA, COMSPEC, PATH, TERM and
// KORVA_..., standing alone (the RA of "C:\RA" or "FILES.RA" is none); every
// drive variable (KORVA_DRIVE_C, KORVA_DRIVE_<letter>) counts as
// KORVA_DRIVE_x.
[[nodiscard]] Names variablesIn(const std::string& text);

}  // namespace korva::test
