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
#include "bench/quiet_child.h"
#include "tools/board_generator.h"

namespace {

namespace fs = std::filesystem;
using namespace korva;

// The program's run, which must end with 0; its peak resident set in MiB.
double run(const std::vector<std::string>& words, const fs::path& directory,
           const std::map<std::string, std::string>& env) {
  return bench::runOrAbort(words, directory, env).peakMiB;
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
