#include "korva/program/run.h"

#include <new>
#include <stdexcept>

#include "common/open_failure.h"
#include "korva/program/command_line.h"
#include "korva/program/dispatch.h"
#include "korva/program/dry_run.h"
#include "korva/program/help_pages.h"
#include "korva/program/startup.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/end_at_once.h"
#include "korva/run/error_report.h"
#include "korva/run/korva_dat_file.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"

namespace korva::program {

// The program top is built on the run services.
using namespace korva::run;

namespace {

bool namesAFile(RunContext& ctx, const std::string& word) {
  auto found = ctx.files().find(word, platform::attr::kArchive);
  if (!found) return false;
  for (const auto& entry : *found)
    if (!(entry.attributes & platform::attr::kDirectory)) return true;
  return false;
}

// No words at all is a usage error (2); a first word that names no file
// is a refused start-up (1): the configuration is not there.
int commandLineError(RunContext& ctx, const std::vector<std::string>& words) {
  const platform::ErrorLines errors(ctx.console());
  setColour(ctx, colour::kRed);
  showLine(ctx, "Error: Valid configuration file not passed on command line");
  if (!words.empty() && words.front() != "?") {
    // Which file was looked for, where on the host, and the likely cause.
    setColour(ctx, colour::kGrey);
    showLine(ctx, openFailureText(ctx.files(), ctx.platform.environment, words.front(),
                                  platform::dos::kFileNotFound));
  }
  setColour(ctx, colour::kWhite);
  showLine(ctx, "");
  showLine(ctx, "Usage: KORVA <config file> <optional parameters>");
  showLine(ctx, "Example: KORVA c:\\ra\\line1\\korva.cfg");
  setColour(ctx, colour::kGrey);
  return words.empty() ? kExitUsageError : kExitRefused;
}

// The end of every run that gets past the command line: the cursor is shown
// again whatever the outcome.
struct CursorRestore {
  platform::Console& console;
  ~CursorRestore() { console.showCursor(true); }
};

int startAndDispatch(RunContext& ctx, const TaskSet& tasks, const std::vector<std::string>& words) {
  // Screen layer, DOS version, file sharing and the swap facility need no
  // set-up on this host; Ctrl-C is kept from the run by the platform.
  beginCriticalSection();
  ctx.exitCode = 0;
  ctx.console().showCursor(false);

  ctx.operatingSystemLine = operatingSystemLine(ctx);
  showBanner(ctx, true);

  // The start directory is kept whole: it is where KORVA.DAT, the temporary
  // log and KORVA.ERR go, so a cut path would send them elsewhere.
  ctx.startDirectory = withoutBackslash(ctx.files().currentDirectory());

  if (const StartupStep step = readEnvironment(ctx); !step.proceed) return step.exitCode;
  endCriticalSection();

  if (words.empty() || !namesAFile(ctx, words.front())) {
    if (words.size() == 1 && words.front() == "?") {
      showHelpPages(ctx);
      return 0;
    }
    return commandLineError(ctx, words);
  }
  ctx.commandLineText.clear();
  for (const std::string& word : words) ctx.commandLineText += word + " ";

  if (const StartupStep step = loadConfigurationFile(ctx, words.front()); !step.proceed) return step.exitCode;

  openActivityLog(ctx);

  if (const StartupStep step = readRemoteAccessFiles(ctx); !step.proceed) return step.exitCode;

  // Area rebuilds and backups that a dead run left half done are finished
  // or rolled back before any task reads the file database.
  if (tasks.recoverFileDatabase) tasks.recoverFileDatabase(ctx);

  logLine(ctx, ctx.operatingSystemLine);
  setColour(ctx, colour::kGrey);
  if (tasks.checkControlFiles) tasks.checkControlFiles(ctx);
  warnMissingPrograms(ctx);
  loadKorvaDat(ctx);

  validateWorkDirectory(ctx);
  if (const StartupStep step = validatePaths(ctx); !step.proceed) return step.exitCode;

  if (words.size() == 1) {
    runConfiguredMode(ctx, tasks);
  } else {
    runKeywordMode(ctx, tasks, std::span<const std::string>(words).subspan(1));
  }
  if (stopRequested(ctx)) logLine(ctx, "! Run ended early on a termination request");

  saveKorvaDat(ctx);
  closeActivityLog(ctx);
  return ctx.exitCode;
}

void showLinuxUsage(platform::Console& console, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    console.write(line);
    console.newLine();
  }
}

// Where an I/O failure happened: its place, and what it did to which file
// (an error made without them says what it is in its text).
FailureDetail dosErrorDetail(const platform::DosError& e) {
  FailureDetail detail{e.tag(), e.operation(), e.path(), {}};
  if (detail.tag.empty() && detail.operation.empty()) detail.message = e.what();
  return detail;
}

// A fault of the program's own (no place known): its own description is
// all there is to go on.
FailureDetail internalFaultDetail(const std::exception& e) { return FailureDetail{{}, {}, {}, e.what()}; }

int usageError(platform::Console& console, const std::string& option) {
  const platform::ErrorLines errors(console);
  showLinuxUsage(console, {"korva: unknown option " + option,
                           "Usage: korva [--dry-run] CONFIG [KEYWORD...]  (korva --help tells more)"});
  return kExitUsageError;
}

}  // namespace

int runKorva(platform::Platform& platform, const TaskSet& tasks, std::vector<std::string> commandWords) {
  CommandLine line = parseCommandLine(std::move(commandWords));
  if (!line.unknownOption.empty()) return usageError(platform.console, line.unknownOption);
  if (line.help || line.version) {
    showLinuxUsage(platform.console,
                   line.help ? usageText(tasks.tasks) : std::vector<std::string>{versionText()});
    return kExitDone;
  }
  if (line.dryRun) return runDryRun(platform, tasks, std::move(line.words));
  std::vector<std::string> words = std::move(line.words);

  RunContext ctx(platform);
  const AtOnceEndArming atOnceEnd(ctx);
  CursorRestore cursor{platform.console};
  try {
    return startAndDispatch(ctx, tasks, words);
  } catch (const platform::DosError& e) {
    return reportRuntimeError(ctx, e.code(), e.address(), dosErrorDetail(e));
  } catch (const std::bad_alloc& e) {
    return reportRuntimeError(ctx, kHeapOverflow, "NIL", internalFaultDetail(e));
  } catch (const std::length_error& e) {
    return reportRuntimeError(ctx, kRangeCheckError, "NIL", internalFaultDetail(e));
  } catch (const std::out_of_range& e) {
    return reportRuntimeError(ctx, kRangeCheckError, "NIL", internalFaultDetail(e));
  } catch (const std::exception& e) {
    return reportRuntimeError(ctx, kInvalidPointerOperation, "NIL", internalFaultDetail(e));
  }
}

}  // namespace korva::program
