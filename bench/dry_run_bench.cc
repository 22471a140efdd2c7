// korva --dry-run PACK beside the real PACK, both as whole korva runs (the
// program itself) on one area of KORVA_BENCH_ENTRIES entries (100,000 by
// default; 1000000 for the goal's size), 8 in 100 of them marked for
// deletion.  Goal: the dry run within 2 times the real PACK (vs_pack),
// with a peak memory (dry_run_peak_mib, the child's maximum resident set)
// far below what whole copies of the area's files would take.  The area is
// put back before each real PACK, outside the timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "tools/board_generator.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace korva;

// Runs the program with `env` added, in `directory`, its output to
// /dev/null; aborts unless it ends with 0.  Returns the child's peak
// resident set in MiB.
double run(const std::vector<std::string>& words, const fs::path& directory,
           const std::map<std::string, std::string>& env) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  for (const auto& [k, v] : env) environment.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (auto& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct PackedArea {
  fs::path root;
  fs::path pristine;
  fixture::GeneratedBoard board;
  std::uint32_t entries = 0;

  PackedArea() {
    root = fs::temp_directory_path() / ("korva-bench-dryrun-" + std::to_string(::getpid()));
    pristine = root.string() + "-pristine";
    const char* text = std::getenv("KORVA_BENCH_ENTRIES");
    fixture::BoardPlan plan;
    plan.areas = 1;
    plan.filesPerArea = text ? static_cast<std::uint32_t>(std::atol(text)) : 100000u;
    plan.createFiles = false;
    plan.recordEntries = false;
    plan.markedPercent = 8;
    plan.offlinePercent = plan.missingPercent = 0;
    plan.users = 5;
    plan.logLines = 10;
    plan.mailerLogLines = 10;
    plan.linuxPrograms = true;
    board = fixture::generateBoard(root, plan);
    entries = plan.filesPerArea;
    fs::create_directories(pristine);
    for (const char* kind : {"HDR", "IDX", "TXT"}) fs::copy_file(live(kind), pristine / kind);
  }
  ~PackedArea() {
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::remove_all(pristine, ec);
  }
  fs::path live(const std::string& kind) const {
    return board.hostPath(board.fileBase + kind + "\\FDB1." + kind);
  }
  void restore() const {
    for (const char* kind : {"HDR", "IDX", "TXT"})
      fs::copy_file(pristine / kind, live(kind), fs::copy_options::overwrite_existing);
  }
};

void BM_DryRunPackPaired(benchmark::State& state) {
  static PackedArea a;
  const char* program = std::getenv("KORVA_BENCH_PROGRAM");  // another korva to time
  const std::string korva = program ? program : KORVA_BINARY_DIR "/korva";
  std::vector<double> ratios, dryMs, packMs, dryPeak, packPeak;
  int pair = 0;
  for (auto _ : state) {
    a.restore();
    ::sync();
    double dry = 0, pack = 0;
    auto runDry = [&] {
      dry = bench::secondsOf([&] {
        dryPeak.push_back(run({korva, "--dry-run", a.board.korvaConfig, "PACK"}, a.root, a.board.env));
      });
    };
    auto runPack = [&] {
      pack = bench::secondsOf([&] {
        packPeak.push_back(run({korva, a.board.korvaConfig, "PACK"}, a.root, a.board.env));
      });
    };
    if (pair++ % 2 == 0) {
      runDry();
      runPack();
    } else {
      runPack();
      a.restore();
      ::sync();
      runDry();
    }
    state.SetIterationTime(dry);
    ratios.push_back(dry / pack);
    dryMs.push_back(dry * 1000);
    packMs.push_back(pack * 1000);
  }
  state.counters["entries"] = static_cast<double>(a.entries);
  state.counters["header_mib"] = static_cast<double>(fs::file_size(a.pristine / "HDR")) / (1 << 20);
  state.counters["pack_ms"] = bench::median(packMs);
  state.counters["dry_run_peak_mib"] = bench::median(dryPeak);
  state.counters["pack_peak_mib"] = bench::median(packPeak);
  bench::reportRatios(state, "vs_pack", ratios);
}
BENCHMARK(BM_DryRunPackPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
