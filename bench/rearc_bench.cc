// REARC in whole korva runs (the program itself, the real unzip and arj)
// on one area of listed ZIP archives, side by side in one run with the
// same programs started directly on the same archives: each ZIP unpacked
// by unzip and packed again by arj (vs_unzip_arj; goal: within 1.3 and
// flat over the area's size), and that plus the unpacking of the new
// archive with which REARC tests it before it deletes the old one
// (vs_unzip_arj_test).  The area is put back between the runs, outside
// the timing.  ms_per_archive shows whether REARC's cost per archive grows
// with the area.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "bench/quiet_child.h"
#include "common/configuration.h"
#include "platform/host_file_system.h"
#include "tools/board_generator.h"

namespace {

namespace fs = std::filesystem;
using namespace korva;

void run(const std::vector<std::string>& words, const fs::path& directory,
         const std::map<std::string, std::string>& env = {}) {
  bench::runOrAbort(words, directory, env);
}

struct ArchiveArea {
  fs::path root;
  fs::path pristine;
  fixture::GeneratedBoard board;
  std::vector<std::string> zips;

  explicit ArchiveArea(std::uint32_t archives) {
    root = fs::temp_directory_path() /
           ("korva-bench-rearc-" + std::to_string(archives) + "-" + std::to_string(::getpid()));
    pristine = root.string() + "-pristine";
    fixture::BoardPlan plan;
    plan.areas = 1;
    plan.filesPerArea = archives;
    plan.headerLines = 0;
    plan.zipPercent = 100;
    plan.markedPercent = plan.offlinePercent = plan.missingPercent = 0;
    plan.orphanFilesPerArea = 0;
    plan.users = 5;
    plan.logLines = 10;
    plan.mailerLogLines = 10;
    plan.linuxPrograms = true;
    plan.enabledTasks = {"REARC"};
    board = fixture::generateBoard(root, plan);
    {
      platform::DriveMap drives;
      drives.map('C', root.string());
      platform::HostFileSystem files(drives);
      auto loaded = std::move(loadConfiguration(files, board.korvaConfig)).orThrow("bench:config");
      loaded.record.rearchiveType.assign("ARJ");
      saveConfiguration(files, board.korvaConfig, loaded.header, loaded.record);
    }
    for (const auto& e : fs::directory_iterator(area()))
      if (e.path().extension() == ".ZIP") zips.push_back(e.path().filename().string());
    if (zips.size() != archives) std::abort();
    fs::copy(root, pristine, fs::copy_options::recursive);
  }
  ~ArchiveArea() {
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::remove_all(pristine, ec);
  }
  fs::path area() const { return board.areas[0].hostPath; }
  // The area as it was before any run.
  fs::path pristineArea() const { return pristine / fs::relative(area(), root); }
  void restore() const {
    fs::remove_all(root);
    fs::copy(pristine, root, fs::copy_options::recursive);
  }
};

std::unique_ptr<ArchiveArea>& areaSlot() {
  static std::unique_ptr<ArchiveArea> area;
  return area;
}

ArchiveArea& areaOf(std::uint32_t archives) {
  auto& area = areaSlot();
  if (!area || area->zips.size() != archives) {
    area.reset();  // one board on disk at a time
    area = std::make_unique<ArchiveArea>(archives);
  }
  return *area;
}

// What REARC's child programs do for every archive, started directly.
void programsAlone(const ArchiveArea& a, bool test) {
  const fs::path work = a.root / "bench-work";
  for (const std::string& zip : a.zips) {
    fs::create_directories(work / "x");
    run({"unzip", "-o", "-qq", "-j", "-C", (a.pristineArea() / zip).string(), "-d", (work / "x").string()},
        work);
    std::vector<std::string> pack{"arj", "a", "-y", "-e", (work / "NEW.ARJ").string()};
    for (const auto& f : fs::directory_iterator(work / "x")) pack.push_back(f.path().string());
    run(pack, work);
    if (test) {
      fs::create_directories(work / "t");
      run({"arj", "e", "-y", (work / "NEW.ARJ").string()}, work / "t");
    }
    fs::remove_all(work);
  }
}

void BM_RearcPaired(benchmark::State& state) {
  auto& a = areaOf(static_cast<std::uint32_t>(state.range(0)));
  // KORVA_BENCH_PROGRAM names another korva program to time (an earlier build).
  const char* program = std::getenv("KORVA_BENCH_PROGRAM");
  const std::vector<std::string> korva{program ? program : KORVA_BINARY_DIR "/korva", a.board.korvaConfig,
                                       "REARC"};
  std::vector<double> vsPrograms, vsWithTest, perArchive;
  int pair = 0;
  for (auto _ : state) {
    a.restore();
    ::sync();
    double task = 0, alone = 0, withTest = 0;
    auto runTask = [&] {
      task = bench::secondsOf([&] { run(korva, a.root, a.board.env); });
      if (fs::exists(a.area() / a.zips.front())) std::abort();  // REARC did its work
    };
    if (pair++ % 2 == 0) {
      runTask();
      alone = bench::secondsOf([&] { programsAlone(a, false); });
      withTest = bench::secondsOf([&] { programsAlone(a, true); });
    } else {
      withTest = bench::secondsOf([&] { programsAlone(a, true); });
      alone = bench::secondsOf([&] { programsAlone(a, false); });
      runTask();
    }
    state.SetIterationTime(task);
    vsPrograms.push_back(task / alone);
    vsWithTest.push_back(task / withTest);
    perArchive.push_back(task * 1000 / static_cast<double>(a.zips.size()));
  }
  bench::reportRatios(state, "ms_per_archive", perArchive);
  bench::reportRatios(state, "vs_unzip_arj", vsPrograms);
  bench::reportRatios(state, "vs_unzip_arj_test", vsWithTest);
}
BENCHMARK(BM_RearcPaired)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
