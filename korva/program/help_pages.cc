/*
 * Lays out the two fixed-size help pages from the keyword catalogue and builds the plain text for
 * --help and --version. Each page is built on first request and then kept, so the spans handed out
 * stay usable for the rest of the run. showHelpPages writes the pages through the run's screen
 * routines and so needs a RunContext; usageText and versionText only return text and leave the
 * output to the caller.
 */
#include "korva/program/help_pages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "common/keyword_catalogue.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"

namespace korva::program {

// The program top is built on the run services.
using namespace korva::run;

namespace {

constexpr std::size_t kPageLines = 20;

// Page one begins with the usage; every other line is a keyword's.
constexpr std::array<std::string_view, 3> kUsageLines{
    "KORVA  <config file> ... To use options enabled in configuration file",
    "KORVA <config file> <parameters> ... To use selected options",
    "",
};

// The column of the colon after the keywords, on each page.
constexpr std::array<std::size_t, 2> kLabelWidths{10, 14};

// text_ owns the characters and lines_ holds views into it, so the two must live and stay in place
// together.
class HelpPage {
 public:
  // `page` must be 1 or 2, since page - 1 indexes kLabelWidths.
  explicit HelpPage(int page) {
    if (page == 1)
      for (std::size_t i = 0; i < kUsageLines.size(); ++i) text_[i] = kUsageLines[i];
    for (const KeywordEntry& entry : kKeywordCatalogue) {
      if (entry.help.page != page) continue;
      std::string line(entry.help.label.empty() ? entry.keyword : entry.help.label);
      // The max keeps resize from cutting a label wider than the column. On page one a 4-character
      // keyword is padded to 10, while a 12-character label stays whole and pushes its colon
      // right.
      line.resize(std::max(line.size(), kLabelWidths[static_cast<std::size_t>(page - 1)]), ' ');
      text_[static_cast<std::size_t>(entry.help.line - 1)] = line + ": " + std::string(entry.help.text);
    }
    // The views are taken last, because assigning to a string afterwards could leave its view
    // dangling.
    for (std::size_t i = 0; i < kPageLines; ++i) lines_[i] = text_[i];
  }
  // A copied page would have views into the strings of the original.
  HelpPage(const HelpPage&) = delete;
  HelpPage& operator=(const HelpPage&) = delete;

  [[nodiscard]] std::span<const std::string_view> lines() const { return lines_; }

 private:
  std::array<std::string, kPageLines> text_{};
  std::array<std::string_view, kPageLines> lines_{};
};

// Page one leaves 20 - 3 = 17 lines to the catalogue.
static_assert(kUsageLines.size() + helpLineCount(1) == kPageLines);
static_assert(helpLineCount(2) == kPageLines);

}  // namespace

std::span<const std::string_view> helpPageOne() {
  // Static because the returned span points into the object.
  static const HelpPage page(1);
  return page.lines();
}

std::span<const std::string_view> helpPageTwo() {
  static const HelpPage page(2);
  return page.lines();
}

void showHelpPages(RunContext& ctx) {
  beginCriticalSection();
  showBanner(ctx, false);
  for (std::string_view line : helpPageOne()) showLine(ctx, line);
  setColour(ctx, colour::kWhite);
  // The section is left before the wait for a key and entered again for page two.
  endCriticalSection();
  showText(ctx, "Press any key for more... ");
  if (!ctx.console().readKey()) {
    // No keyboard (output to a file or a pipe): end the prompt's line so the
    // second page starts on a line of its own.
    ctx.console().newLine();
  }
  beginCriticalSection();
  showBanner(ctx, false);
  for (std::string_view line : helpPageTwo()) showLine(ctx, line);
  setColour(ctx, colour::kGrey);
  endCriticalSection();
}

std::vector<std::string> usageText(std::span<const TaskEntry> tasks) {
  std::vector<std::string> lines{
      "Usage: korva CONFIG [KEYWORD...]",
      "       korva --dry-run CONFIG [KEYWORD...]   (options may stand anywhere)",
      "       korva ?              show the two help pages",
      "       korva --help | --version",
      "",
      "With CONFIG alone, runs every task the configuration enables, in a fixed order.",
      "With keywords, runs exactly the tasks named, in the order given (letter case",
      "does not matter; one leading - or / is ignored).  A keyword that names no task",
      "is skipped and said on standard error; a word beginning with -- that is no",
      "option is a usage error.",
      "--dry-run makes the same run without changing anything on disk and without",
      "starting outside programs, then lists what it would have changed.",
      "",
      "Task keywords:",
  };
  std::string row;
  for (const TaskEntry& task : tasks) {
    std::string cell(task.keyword);
    // Pads to a column of 11; a longer keyword would be cut here.
    cell.resize(11, ' ');
    // Seven cells make exactly 77 characters and still fit; an eighth would make 88, so it starts
    // a new row. With the indent of two, a full row is 79 wide.
    if (row.size() + cell.size() > 77) {
      lines.push_back("  " + row);
      row.clear();
    }
    row += cell;
  }
  // Writes out the last, possibly short row; with no tasks there is none.
  if (!row.empty()) lines.push_back("  " + row);
  lines.insert(lines.end(),
               {
                   "",
                   "Environment: RA (RemoteAccess system directory), COMSPEC (command processor,",
                   "/bin/sh when unset), PATH, KORVA_DRIVE_<letter> (host directory of a drive),",
                   "KORVA_CHILD_TIMEOUT (seconds each outside program may run, default 600 for",
                   "archivers and the scanner, no limit for control-file lines; 0 no limit),",
                   "KORVA_UNPACK_LIMIT_MB (the most one archive may unpack to, default 300).",
                   "",
                   "Exit codes:",
                   "  0    done",
                   "  1    start-up refused (configuration, RemoteAccess files, environment), or",
                   "       the virus scanner reported a virus",
                   "  2    usage error (unknown option, no configuration file given); nothing run",
                   "  3    run-time error: see KORVA.ERR in the start directory (or standard error",
                   "       when it cannot be written)",
                   "  143  ended at once by a second SIGTERM",
               });
  return lines;
}

std::string versionText() {
  return "korva 2.10 - Korva Toolkit 2.10 22-Apr-93 * For Use With RemoteAccess 2.00";
}

}  // namespace korva::program
