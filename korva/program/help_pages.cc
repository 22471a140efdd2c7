#include "korva/program/help_pages.h"

#include <array>

#include "korva/run/run_context.h"
#include "korva/run/screen.h"

namespace korva::program {

// The program top is built on the run services.
using namespace korva::run;

namespace {

constexpr std::array<std::string_view, 20> kPageOne{
    "KORVA  <config file> ... To use options enabled in configuration file",
    "KORVA <config file> <parameters> ... To use selected options",
    "",
    "CLEAN     : Clean up the location field of each user record",
    "ADDHEAD   : Add headers to file listings",
    "ABC       : Alphabetize file listings",
    "DLCOUNT   : Update download counters for downloaded files",
    "FREQCOUNT : Update download counters for file requests",
    "ALLFILEx  : Create Allfiles listing(s) - x is the number of the listing",
    "NEWFILEx  : Create Newfiles listing(s) - x is the number of the listing",
    "SCANx     : Scan files for viruses - x is the method: A or B - see docs",
    "REARC     : Re-archive files",
    "MSGACT    : Generate report of message base usage",
    "FILERPT   : Generate report of file areas",
    "DAILY     : Perform daily maintenance - DAILY.CTL",
    "WEEKLY    : Perform weekly maintenance - WEEKLY.CTL",
    "MONTHLY   : Perform monthly maintenance - MONTHLY.CTL",
    "ARCLOG    : Archive logfile(s)",
    "BAK       : Create .BAK files of file database",
    "RESTORE   : Restore file database from .BAK files - parameter only",
};

constexpr std::array<std::string_view, 20> kPageTwo{
    "PACK          : Pack the file database",
    "SWITCH        : Switch defined menus/textfiles - MENSCR.CTL",
    "BACKUP        : Back up user files (USERS*.BBS)",
    "COMMENT       : Add comments to ARJ and ZIP files",
    "KILLORP       : Mark orphaned file entries for deletion",
    "ADDMSNG       : Add orphaned files to file listings",
    "XDAYS         : Kill files X days old",
    "XDAYSDL       : Kill files X days old if not downloaded",
    "KILLOLD       : Kill Old Files When New TICs Arrive",
    "UPLOAD        : Post message to users who have uploaded",
    "CARRIER       : Post message to users who drop carrier",
    "NEWUSER       : Post message to new wsers",
    "ULREPORT      : Generate report of daily uploads",
    "DLREPORT      : Generate report of daily downloads",
    "TOP(LOW)FILE  : Create top/low files bulletin",
    "TOP(LOW)UL    : Create top/low uploaders bulletin",
    "TOP(LOW)DL    : Create top/low downloaders bulletin",
    "TOP(LOW)POST  : Create top/low message posters bulletin",
    "TOP(LOW)CALL  : Create top/low callers bulletin",
    "KILLHEAD      : Remove headers from file listings - parameter only",
};

}  // namespace

std::span<const std::string_view> helpPageOne() { return kPageOne; }
std::span<const std::string_view> helpPageTwo() { return kPageTwo; }

void showHelpPages(RunContext& ctx) {
  beginCriticalSection();
  showBanner(ctx, false);
  for (std::string_view line : kPageOne) showLine(ctx, line);
  setColour(ctx, colour::kWhite);
  endCriticalSection();
  showText(ctx, "Press any key for more... ");
  if (!ctx.console().readKey()) {
    // No keyboard (output to a file or a pipe): end the prompt's line so the
    // second page starts on a line of its own.
    ctx.console().newLine();
  }
  beginCriticalSection();
  showBanner(ctx, false);
  for (std::string_view line : kPageTwo) showLine(ctx, line);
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
    cell.resize(11, ' ');
    if (row.size() + cell.size() > 77) {
      lines.push_back("  " + row);
      row.clear();
    }
    row += cell;
  }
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
