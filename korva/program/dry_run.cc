#include "korva/program/dry_run.h"

#include "common/configuration.h"
#include "korva/program/dry_run_report.h"
#include "korva/program/run.h"
#include "platform/overlay_file_system.h"

namespace korva::program {

namespace {

// Lists each outside program instead of starting it.  It reports a start
// and errorlevel 0, and since it writes nothing, the files the program would
// have made are missing: the run's checks of its outputs see that.  A
// program that is not there at all is reported as not started (error 2), as
// the real start would end, so the run logs what the real one logs.
class ListingProcessRunner final : public platform::ProcessRunner {
 public:
  ListingProcessRunner(platform::FileSystem& files, platform::Environment& environment)
      : files_(files), environment_(environment) {}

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
    if (!exists(request.program)) {
      platform::ProcessResult missing;
      missing.started = false;
      missing.startError = 2;
      return missing;
    }
    return started();
  }

  [[nodiscard]] const std::vector<ListedCommand>& commands() const { return commands_; }

 private:
  // The program as the host would find it: a path with "/" as it is, a bare
  // name in the directories of PATH.
  bool exists(const std::string& program) {
    auto isFile = [&](const std::string& host) {
      auto dos = files_.dosPathOf(host);
      if (!dos) return false;
      auto entry = files_.stat(*dos);
      return entry && (entry->attributes & platform::attr::kDirectory) == 0;
    };
    if (program.find('/') != std::string::npos) return isFile(program);
    const std::string path = environment_.get("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    for (std::size_t start = 0; start <= path.size();) {
      std::size_t end = path.find(':', start);
      if (end == std::string::npos) end = path.size();
      const std::string dir = end > start ? path.substr(start, end - start) : ".";
      if (isFile(dir + "/" + program)) return true;
      start = end + 1;
    }
    return false;
  }

  static platform::ProcessResult started() {
    platform::ProcessResult result;
    result.started = true;
    return result;
  }

  platform::FileSystem& files_;
  platform::Environment& environment_;
  std::vector<ListedCommand> commands_;
};

std::string configuredLogPath(platform::FileSystem& files, const std::vector<std::string>& words) {
  if (words.empty()) return {};
  auto loaded = loadConfiguration(files, words.front());
  if (!loaded || !loaded->revisionMatches()) return {};
  return loaded->record.korvaLogFile.text();
}

}  // namespace

int runDryRun(platform::Platform& host, const TaskSet& tasks, std::vector<std::string> words) {
  platform::OverlayFileSystem overlay(host.files);
  ListingProcessRunner runner(overlay, host.environment);
  platform::Platform dry{overlay, host.console, host.clock, host.random, host.environment, runner, host.stop};
  const std::string start = host.files.currentDirectory();
  const int exitCode = runKorva(dry, tasks, words);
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
