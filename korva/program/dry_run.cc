#include "korva/program/dry_run.h"

#include "common/configuration.h"
#include "korva/program/dry_run_report.h"
#include "korva/program/run.h"
#include "platform/overlay_file_system.h"

namespace korva::program {

namespace {

// Lists each outside program instead of starting it.  It reports a start
// and errorlevel 0, and since it writes nothing, the files the program would
// have made are missing: the run's checks of its outputs see that.
class ListingProcessRunner final : public platform::ProcessRunner {
 public:
  explicit ListingProcessRunner(platform::FileSystem& files) : files_(files) {}

  platform::ProcessResult run(const std::string& program, const std::vector<std::string>& args) override {
    commands_.push_back(ListedCommand{files_.currentDirectory(), program, args});
    return started();
  }

  // A command with a working directory of its own is listed there.
  platform::ProcessResult execute(const platform::ProcessRequest& request) override {
    std::string directory = files_.currentDirectory();
    if (!request.workingDirectory.empty())
      if (auto dos = files_.dosPathOf(request.workingDirectory)) directory = *dos;
    commands_.push_back(ListedCommand{directory, request.program, request.args});
    return started();
  }

  [[nodiscard]] const std::vector<ListedCommand>& commands() const { return commands_; }

 private:
  static platform::ProcessResult started() {
    platform::ProcessResult result;
    result.started = true;
    return result;
  }

  platform::FileSystem& files_;
  std::vector<ListedCommand> commands_;
};

std::string configuredLogPath(platform::FileSystem& files, const std::vector<std::string>& words) {
  if (words.empty()) return {};
  auto loaded = loadConfiguration(files, words.front());
  if (!loaded || !loaded->revisionMatches()) return {};
  return loaded->record.korvaLogFile.text();
}

}  // namespace

int runDryRun(platform::Platform& host, std::vector<std::string> words) {
  platform::OverlayFileSystem overlay(host.files);
  ListingProcessRunner runner(overlay);
  platform::Platform dry{overlay, host.console, host.clock, host.random, host.environment, runner, host.stop};
  const std::string start = host.files.currentDirectory();
  const int exitCode = runKorva(dry, words);
  (void)overlay.changeDirectory(start);
  std::string logPath;
  try {
    logPath = configuredLogPath(overlay, words);
  } catch (const platform::DosError&) {
    // A configuration too short to hold the log setting: no log lines to show.
  }
  for (const std::string& line : dryRunReport(overlay, runner.commands(), logPath)) {
    host.console.write(line);
    host.console.newLine();
  }
  return exitCode;
}

}  // namespace korva::program
