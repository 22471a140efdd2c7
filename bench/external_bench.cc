// Outside programs.  Runner: 100 runs of `true` through runExternal (box,
// korva.sem, process group, /dev/null input, time limit) beside the same
// runs spawned directly; goal: within 3 ms per child.  SCANA over 10,000
// archives that KORVA.SCN already holds (10 areas of 1,000) beside a
// directory listing of the areas plus one read of KORVA.SCN; goal: within 3
// times that.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/in_process_korva.h"
#include "bench/paired_timing.h"
#include "common/configuration.h"
#include "korva/outside/runner.h"
#include "korva/program/run.h"
#include "korva/run/run_context.h"
#include "platform/fixed_system.h"
#include "platform/host_file_system.h"
#include "platform/host_system.h"
#include "platform/memory_console.h"
#include "tools/board_generator.h"

// Two groups of benchmarks share this code. The first starts `true` 100 times per iteration,
// directly with posix_spawnp or through runExternal in the context that RunnerHost sets up, and
// reports the time per child. The second works on one ScannedBoard, whose constructor lists the
// archives in KORVA.SCN, so that SCANA has nothing left to scan; a run with NOTHING and a bare
// listing plus read stand beside it. Programs have to declare environ themselves, as POSIX asks.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace korva;

constexpr int kChildren = 100;

void BM_TrueSpawnedDirectly(benchmark::State& state) {
  char name[] = "true";
  char* argv[] = {name, nullptr};
  for (auto _ : state) {
    for (int i = 0; i < kChildren; ++i) {
      pid_t pid = 0;
      if (::posix_spawnp(&pid, "true", nullptr, nullptr, argv, environ) != 0) state.SkipWithError("spawn");
      // Waiting here makes the children run one after another and reaps each, so no zombies pile
      // up.
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }
  // The rate is children per second, and kInvert turns it into seconds per child. If an iteration
  // of 100 children takes 50 ms, that is 2,000 per second, inverted 0.0005 s, or 0.5 ms each.
  state.counters["per_child"] = benchmark::Counter(
      kChildren, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}

// Members are destroyed in reverse order of declaration: ctx goes before the platform it was built
// from, and platform before the files, console and other parts it was built from. Keep that order
// when adding a member.
struct RunnerHost {
  fs::path root = fs::temp_directory_path() / ("korva-bench-run-" + std::to_string(::getpid()));
  std::unique_ptr<platform::HostFileSystem> files;
  platform::MemoryConsole console;
  platform::FixedClock clock;
  platform::FixedRandom random;
  platform::FixedEnvironment env;
  platform::HostProcessRunner processes;
  platform::ManualStopSignal stop;
  std::unique_ptr<platform::Platform> platform;
  std::unique_ptr<run::RunContext> ctx;

  RunnerHost() {
    fs::create_directories(root / "RA");
    platform::DriveMap drives;
    drives.map('C', root.string());
    files = std::make_unique<platform::HostFileSystem>(drives);
    platform = std::make_unique<platform::Platform>(
        platform::Platform{*files, console, clock, random, env, processes, stop});
    ctx = std::make_unique<run::RunContext>(*platform);
    ctx->configuration = defaultConfiguration();
    // Drive C is mapped to root, so this path is the RA directory created at the top of the
    // constructor.
    ctx->configuration.systemPath.assign("C:\\RA\\");
  }
  ~RunnerHost() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void BM_TrueThroughRunExternal(benchmark::State& state) {
  RunnerHost host;
  const external::ExternalCommand command{"true", {}, {}, {}, 0, {}};
  for (auto _ : state)
    for (int i = 0; i < kChildren; ++i)
      if (!external::runExternal(*host.ctx, "(REARC)", "C:\\X.ZIP", command).succeeded())
        state.SkipWithError("run");
  state.counters["per_child"] = benchmark::Counter(
      kChildren, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}

// The runner's own spawn of a program named without a directory, beside
// posix_spawnp(3) searching the PATH at every child and posix_spawn(3) of
// the program's file (the least a spawn costs), in one run, alternating:
// 100 children of `true` each, with eight directories that lack the
// program standing before the PATH (as in a cron job's PATH, where the
// program lies in the ninth directory).  Ratios: vs_spawnp_search and
// vs_spawn_of_the_file; vs_cached_path is the searching spawn
// over the spawn of the file, the gain of resolving a program once per run.
void BM_RunnerPaired(benchmark::State& state) {
  const fs::path empty = fs::temp_directory_path() / ("korva-bench-path-" + std::to_string(::getpid()));
  std::string path;
  for (int i = 0; i < 8; ++i) {
    fs::create_directories(empty / std::to_string(i));
    path += (empty / std::to_string(i)).string() + ":";
  }
  const std::string saved = ::getenv("PATH") ? ::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (path + saved).c_str(), 1);
  std::string file = "/usr/bin/true";
  if (!fs::exists(file)) file = "/bin/true";
  char name[] = "true";
  char* argv[] = {name, nullptr};
  auto spawnAll = [&](bool search) {
    for (int i = 0; i < kChildren; ++i) {
      pid_t pid = 0;
      const int rc = search ? ::posix_spawnp(&pid, "true", nullptr, nullptr, argv, environ)
                            : ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv, environ);
      if (rc != 0) std::abort();
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  };
  platform::HostProcessRunner runner;
  auto runAll = [&] {
    for (int i = 0; i < kChildren; ++i)
      if (runner.run("true", {}).exitCode != 0) std::abort();
  };
  std::vector<double> vsSearch, vsFile, searchVsFile, perChildMs;
  int pair = 0;
  for (auto _ : state) {
    double own = 0, searched = 0, direct = 0;
    if (pair++ % 2 == 0) {
      own = bench::secondsOf(runAll);
      searched = bench::secondsOf([&] { spawnAll(true); });
      direct = bench::secondsOf([&] { spawnAll(false); });
    } else {
      direct = bench::secondsOf([&] { spawnAll(false); });
      searched = bench::secondsOf([&] { spawnAll(true); });
      own = bench::secondsOf(runAll);
    }
    state.SetIterationTime(own);
    vsSearch.push_back(own / searched);
    vsFile.push_back(own / direct);
    searchVsFile.push_back(searched / direct);
    perChildMs.push_back(own * 1000 / kChildren);
  }
  ::setenv("PATH", saved.c_str(), 1);
  std::error_code ec;
  fs::remove_all(empty, ec);
  bench::reportRatios(state, "ms_per_child", perChildMs);
  bench::reportRatios(state, "vs_spawnp_search", vsSearch);
  bench::reportRatios(state, "vs_spawn_of_the_file", vsFile);
  // What a search of the PATH at every child costs over a spawn of the
  // file found once: the gain of resolving each program once per run.
  bench::reportRatios(state, "vs_cached_path", searchVsFile);
}
BENCHMARK(BM_RunnerPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::pairsOr(9));

constexpr std::uint32_t kAreas = 10;
constexpr std::uint32_t kArchivesPerArea = 1000;

struct ScannedBoard {
  fs::path root;
  fixture::GeneratedBoard board;
  std::size_t archives = 0;

  explicit ScannedBoard(std::uint32_t perArea = kArchivesPerArea) {
    root = fs::temp_directory_path() /
           ("korva-bench-scan-" + std::to_string(perArea) + "-" + std::to_string(::getpid()));
    fixture::BoardPlan spec;
    spec.areas = kAreas;
    spec.filesPerArea = perArea;
    spec.zipPercent = 100;
    spec.markedPercent = spec.offlinePercent = spec.missingPercent = 0;
    spec.orphanFilesPerArea = 0;
    spec.recordEntries = false;
    spec.users = 5;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    spec.enabledTasks = {};
    board = fixture::generateBoard(root, spec);
    std::ofstream scn(board.hostPath(board.systemPath + "KORVA.SCN"), std::ios::binary | std::ios::trunc);
    for (const auto& area : board.areas) {
      for (const auto& e : fs::directory_iterator(area.hostPath)) {
        std::string name = e.path().filename().string();
        if (name.size() < 4 || name.substr(name.size() - 4) != ".ZIP") continue;
        std::string path = area.dosPath + name;
        std::string record(256, '\0');
        record[0] = static_cast<char>(path.size());
        record.replace(1, path.size(), path);
        scn.write(record.data(), 256);
        ++archives;
      }
    }
  }
  ~ScannedBoard() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  int runKorva(const std::string& keyword, std::size_t& started) {
    const bench::InProcessRun run = bench::runKorvaInProcess(root, board.korvaConfig, keyword);
    started = run.programsStarted;
    return run.exitCode;
  }
};

ScannedBoard& scannedBoard() {
  static ScannedBoard board;
  return board;
}

// Starts the program (searched in PATH) with its output to /dev/null and
// waits for it; aborts unless it ends with 0.
void runQuietly(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

// SCANA over 10 areas of archives that KORVA.SCN holds every one of (1,000
// to 100,000 archives in all), a whole korva run in this process, beside
// `ls` of the area directories (vs_ls; goal: within 3 times) and beside
// that `ls` and `cat` of KORVA.SCN, which SCANA reads too (vs_ls_cat), in
// one run, alternating.  One board on disk at a time.
void BM_ScanAPaired(benchmark::State& state) {
  static std::unique_ptr<ScannedBoard> slot;
  const auto perArea = static_cast<std::uint32_t>(state.range(0) / kAreas);
  if (!slot || slot->archives != static_cast<std::size_t>(perArea) * kAreas) {
    slot.reset();
    slot = std::make_unique<ScannedBoard>(perArea);
  }
  ScannedBoard& b = *slot;
  std::vector<std::string> ls = {"ls"};
  for (const auto& area : b.board.areas) ls.push_back(area.hostPath.string());
  const std::vector<std::string> cat = {"cat", b.board.hostPath(b.board.systemPath + "KORVA.SCN").string()};
  std::vector<double> vsLs, vsLsCat, runMs, lsMs;
  int pair = 0;
  for (auto _ : state) {
    double task = 0, list = 0, read = 0;
    auto runTask = [&] {
      task = bench::secondsOf([&] {
        std::size_t started = 0;
        if (b.runKorva("SCANA", started) != 0 || started != 0) state.SkipWithError("SCANA scanned");
      });
    };
    auto runYardstick = [&] {
      list = bench::secondsOf([&] { runQuietly(ls); });
      read = bench::secondsOf([&] { runQuietly(cat); });
    };
    if (pair++ % 2 == 0) {
      runTask();
      runYardstick();
    } else {
      runYardstick();
      runTask();
    }
    state.SetIterationTime(task);
    vsLs.push_back(task / list);
    vsLsCat.push_back(task / (list + read));
    runMs.push_back(task * 1000);
    lsMs.push_back(list * 1000);
  }
  state.counters["run_ms"] = bench::median(runMs);
  state.counters["ls_ms"] = bench::median(lsMs);
  bench::reportRatios(state, "vs_ls", vsLs);
  bench::reportRatios(state, "vs_ls_cat", vsLsCat);
}
BENCHMARK(BM_ScanAPaired)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(bench::pairsOr(5));

void BM_ScanAAllKnown(benchmark::State& state) {
  auto& b = scannedBoard();
  for (auto _ : state) {
    std::size_t started = 0;
    // Exit code 0 is not enough. A started program would mean that SCANA did not take some archive
    // as known, and the time would then include child processes.
    if (b.runKorva("SCANA", started) != 0 || started != 0) state.SkipWithError("SCANA scanned");
  }
  state.counters["archives"] = static_cast<double>(b.archives);
}

void BM_StartUpOnly(benchmark::State& state) {
  auto& b = scannedBoard();
  for (auto _ : state) {
    std::size_t started = 0;
    if (b.runKorva("NOTHING", started) != 0) state.SkipWithError("korva failed");
  }
}

void BM_ListAreasAndReadScanList(benchmark::State& state) {
  auto& b = scannedBoard();
  platform::DriveMap drives;
  drives.map('C', b.root.string());
  platform::HostFileSystem files(drives);
  for (auto _ : state) {
    std::size_t n = 0;
    for (const auto& area : b.board.areas)
      if (auto found = files.find(area.dosPath + "*.*", platform::attr::kReadOnly | platform::attr::kArchive))
        n += found->size();
    // With all 10,000 archives listed, this reads 10,000 x 256 = 2,560,000 bytes.
    std::ifstream in(b.board.hostPath(b.board.systemPath + "KORVA.SCN"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(bytes.data());
  }
}

}  // namespace

// Work done in child processes is missing from this process's CPU time, so wall time has to drive
// the iteration count and the per_child rate.
BENCHMARK(BM_TrueSpawnedDirectly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrueThroughRunExternal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListAreasAndReadScanList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUpOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanAAllKnown)->Unit(benchmark::kMillisecond)->UseRealTime();
