#include "korva/outside/runner.h"

#include <array>
#include <charconv>
#include <vector>

#include "common/text.h"
#include "korva/outside/command_words.h"
#include "korva/run/activity_log.h"
#include "korva/run/child_timeout.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/run/text_file.h"

namespace korva::external {
namespace {

constexpr std::uint16_t kNotStarted = 127;

// The saved screen and cursor around one child.
class ScreenAround {
 public:
  ScreenAround(run::RunContext& ctx, std::string_view name) : ctx_(ctx) {
    platform::Console& console = ctx.console();
    run::beginCriticalSection();
    column_ = console.cursorColumn();
    row_ = console.cursorRow();
    auto cells = console.cells();
    saved_.assign(cells.begin(), cells.end());
    terminal_ = console.isTerminal();
    const std::string text = "Executing " + std::string(name);
    if (terminal_) {
      run::clearWindow(ctx);
      run::setColour(ctx, run::colour::kWhiteOnBlue);
      const std::string bar(78, '\xCD');
      // Each line fills the 80 columns, so the cursor wraps to the next.
      run::showText(ctx, "\xC9" + bar + "\xBB");
      run::showText(ctx, "\xBA" + padRight(centreText(text), ' ', 78) + "\xBA");
      run::showText(ctx, "\xC8" + bar + "\xBC");
      run::setColour(ctx, run::colour::kGrey);
      run::showLine(ctx, "");
    }
    // On a plain console (cron, a pipe) nothing is printed here: the step
    // line stays open and is printed once, and the program's output is kept
    // aside (showFailedOutput).
    run::endCriticalSection();
  }
  ScreenAround(const ScreenAround&) = delete;
  ScreenAround& operator=(const ScreenAround&) = delete;
  ~ScreenAround() {
    platform::Console& console = ctx_.console();
    run::beginCriticalSection();
    run::setColour(ctx_, run::colour::kGrey);
    if (terminal_) run::clearWindow(ctx_);
    console.restoreCells(saved_);
    console.moveCursor(column_, row_);
    run::endCriticalSection();
  }

 private:
  run::RunContext& ctx_;
  std::vector<platform::Cell> saved_;
  int column_ = 1;
  int row_ = 1;
  bool terminal_ = false;
};

// korva.sem in the system directory, present while a child runs.
class Semaphore {
 public:
  explicit Semaphore(run::RunContext& ctx)
      : ctx_(ctx), path_(run::joinPath(ctx.configuration.systemPath.text(), "korva.sem")) {
    auto file = ctx.files().create(path_).orThrow("external/runner:create-semaphore");
    file->close().orThrow("external/runner:close-semaphore");
  }
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;
  ~Semaphore() {
    try {
      if (ctx_.files().exists(path_)) (void)ctx_.files().remove(path_);
    } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor must not throw
    }
  }

 private:
  run::RunContext& ctx_;
  std::string path_;
};

// The host form of the program word: a DOS path goes through the drive
// map, a host path or a bare name (looked up in PATH) stays.
std::string hostProgram(run::RunContext& ctx, const std::string& word) {
  if (word.empty() || word.front() == '/') return word;
  if (word.find_first_of("\\:") == std::string::npos) return word;
  if (auto host = hostOperand(ctx, word)) return *host;
  return word;
}

struct ChildRun {
  std::string tag;
  std::string target;
  std::string name;
  Errorlevels errorlevels = Errorlevels::kFailure;
};

ExternalOutcome judge(run::RunContext& ctx, const ChildRun& child, const platform::ProcessResult& result,
                      int timeoutSeconds) {
  ExternalOutcome outcome;
  outcome.started = result.started;
  outcome.name = child.name;
  const std::string prefix = "! " + child.tag + " " + child.name;
  if (!result.started) {
    outcome.errorLevel = kNotStarted;
    run::logLine(ctx, prefix + " could not be started on " + child.target + " - Error code " +
                          std::to_string(result.startError == 0 ? 2 : result.startError));
  } else if (result.overBound) {
    outcome.errorLevel = static_cast<std::uint16_t>(256 + result.signal);
    outcome.endedAbnormally = true;
    outcome.overBound = true;
    run::logLine(ctx, prefix + " stopped: it wrote more than it may on " + child.target);
  } else if (result.timedOut) {
    outcome.errorLevel = static_cast<std::uint16_t>(256 + result.signal);
    outcome.endedAbnormally = true;
    run::logLine(ctx,
                 prefix + " stopped after " + std::to_string(timeoutSeconds) + " seconds on " + child.target);
  } else if (result.signal != 0) {
    outcome.errorLevel = static_cast<std::uint16_t>(256 + result.signal);
    outcome.endedAbnormally = true;
    run::logLine(ctx, prefix + " ended by signal " + std::to_string(result.signal) + " on " + child.target);
  } else {
    outcome.errorLevel = static_cast<std::uint16_t>(result.exitCode);
  }
  if (outcome.ranToEnd() && outcome.errorLevel != 0 && child.errorlevels == Errorlevels::kFailure)
    run::logLine(
        ctx, prefix + " returned errorlevel " + std::to_string(outcome.errorLevel) + " on " + child.target);
  return outcome;
}

// Where a child's output is kept on a plain console: systemPath +
// "korvaout.tmp", removed after each child.
std::string outputFilePath(run::RunContext& ctx) {
  return run::joinPath(ctx.configuration.systemPath.text(), "korvaout.tmp");
}

constexpr std::size_t kShownOutputLines = 40;

// A failed child's output, after the line left open and a line naming the
// program; at most kShownOutputLines lines, each cut to the screen's width.
void showFailedOutput(run::RunContext& ctx, const ChildRun& child, const std::string& dosPath) {
  platform::Console& console = ctx.console();
  if (console.cursorColumn() > 1) console.newLine();
  run::showLine(ctx, "Executing " + child.name);
  auto file = run::TextFile::openForReading(ctx.files(), dosPath);
  if (!file) return;
  std::string line;
  std::size_t shown = 0, more = 0;
  while (file->readLine(line)) {
    if (shown == kShownOutputLines) {
      ++more;
      continue;
    }
    run::showLine(ctx, line.substr(0, 79));
    ++shown;
  }
  if (more > 0) run::showLine(ctx, "... " + std::to_string(more) + " more line(s)");
}

ExternalOutcome runChild(run::RunContext& ctx, const ChildRun& child, platform::ProcessRequest request) {
  platform::ProcessResult result;
  // On a plain console the program's output is kept aside and shown only
  // when the program failed: night after night, what succeeded is noise in
  // the sysop's mail.
  std::string outputDos;
  if (!ctx.console().isTerminal()) {
    outputDos = outputFilePath(ctx);
    (void)ctx.files().remove(outputDos);
    auto host = ctx.files().hostPath(outputDos);
    if (host)
      request.standardOutput = *host;
    else
      outputDos.clear();
  }
  {
    Semaphore semaphore(ctx);
    ScreenAround screen(ctx, child.name);
    result = ctx.platform.processes.execute(request);
  }
  ExternalOutcome outcome = judge(ctx, child, result, request.timeoutSeconds);
  if (!outputDos.empty()) {
    // An errorlevel the caller expects and does not report (unzip's
    // "filename not matched" when ADDMSNG asks for a FILE_ID.DIZ the
    // archive lacks) is no failure to show.
    const bool failed =
        !outcome.ranToEnd() || (outcome.errorLevel != 0 && child.errorlevels != Errorlevels::kExpected);
    if (failed) showFailedOutput(ctx, child, outputDos);
    (void)ctx.files().remove(outputDos);
  }
  return outcome;
}

}  // namespace

int childTimeout(run::RunContext& ctx, int fallback) {
  auto text = ctx.platform.environment.get(run::kChildTimeoutVariable);
  if (!text) return fallback;
  // Start-up has refused a value that is no number; a test that sets one
  // in-process still gets the fall-back.
  return run::parseChildTimeout(*text).value_or(fallback);
}

ExternalOutcome runExternal(run::RunContext& ctx, std::string_view tag, std::string_view target,
                            const ExternalCommand& command) {
  ChildRun child;
  child.tag = std::string(tag);
  child.target = std::string(target);
  child.name = programName(trimLeft(command.program));
  child.errorlevels = command.errorlevels;

  std::vector<std::string> words = splitWords(command.program);
  platform::ProcessRequest request;
  request.program = words.empty() ? std::string() : hostProgram(ctx, words.front());
  if (!words.empty()) request.args.assign(words.begin() + 1, words.end());
  request.args.insert(request.args.end(), command.arguments.begin(), command.arguments.end());
  if (!command.workingDirectory.empty()) {
    auto host = hostOperand(ctx, command.workingDirectory);
    request.workingDirectory = host ? *host : "/nonexistent/" + command.workingDirectory;
  }
  if (!command.standardInput.empty()) {
    auto host = hostOperand(ctx, command.standardInput);
    request.standardInput = host ? *host : "/nonexistent/" + command.standardInput;
  }
  request.timeoutSeconds = childTimeout(ctx, kDefaultChildTimeout);
  request.fileSizeLimit = command.fileSizeLimit;
  request.withinBounds = command.withinBounds;
  return runChild(ctx, child, std::move(request));
}

ExternalOutcome runCommandLine(run::RunContext& ctx, std::string_view tag, std::string_view line,
                               Errorlevels errorlevels) {
  ChildRun child;
  child.tag = std::string(tag);
  child.target = "\"" + std::string(line) + "\"";
  child.name = programName(trimLeft(line));
  child.errorlevels = errorlevels;

  platform::ProcessRequest request;
  const std::string processor = ctx.comspecPath.empty() ? std::string("/bin/sh") : ctx.comspecPath;
  request.program = processor.front() == '/' ? processor : hostOperand(ctx, processor).value_or(processor);
  request.args = {"-c", std::string(line)};
  request.timeoutSeconds = childTimeout(ctx, 0);
  return runChild(ctx, child, std::move(request));
}

}  // namespace korva::external
