// A korva run inside the benchmark's process on a generated board: the host
// file system over the board's drive C:, the platform's fixed substitutes
// for everything else, and outside programs recorded instead of started.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "korva/program/run.h"
#include "korva/tasks/task_table.h"
#include "platform/drive_map.h"
#include "platform/fixed_system.h"
#include "platform/host_file_system.h"
#include "platform/memory_console.h"
#include "platform/platform.h"

namespace korva::bench {

struct InProcessRun {
  int exitCode = 0;
  std::size_t programsStarted = 0;
};

// Runs `korva CONFIG KEYWORD` from the board's root (C:\) on 15 June 1996,
// noon, with RA set to C:\RA.
inline InProcessRun runKorvaInProcess(const std::filesystem::path& root, const std::string& config,
                                      const std::string& keyword) {
  platform::DriveMap drives;
  drives.map('C', root.string());
  platform::HostFileSystem files(drives);
  platform::MemoryConsole console;
  platform::FixedClock clock(DateTime{1996, 6, 15, 12, 0, 0, 0, 6});
  platform::FixedRandom random;
  platform::FixedEnvironment env;
  env.set("RA", "C:\\RA");
  platform::RecordingProcessRunner processes;
  platform::ManualStopSignal stop;
  const auto before = std::filesystem::current_path();
  (void)files.changeDirectory("C:\\");
  platform::Platform platform{files, console, clock, random, env, processes, stop};
  InProcessRun run;
  run.exitCode = program::runKorva(platform, tasks::korvaTasks(), {config, keyword});
  std::filesystem::current_path(before);
  run.programsStarted = processes.calls().size();
  return run;
}

}  // namespace korva::bench
