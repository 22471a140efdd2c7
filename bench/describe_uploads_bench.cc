// ADDMSNG and IMPORTALL in whole korva runs (the program itself and the
// real unzip) on one area whose directory holds large unlisted ZIP uploads
// without FILE_ID.DIZ or DESC.SDI, side by side in one run with unzip
// started directly on the same archives, asked for the two description
// files (vs_unzip; goal: about 1, as the task's own work beside the
// archiver's is small).  Each archive holds one member of
// KORVA_BENCH_MB megabytes (20 by default), so a run that unpacks an
// archive whole to look again shows at once.  KORVA_BENCH_ARCHIVES sets
// the number of uploads (5 by default).  ADDMSNG's area is put back
// between its runs, outside the timing; IMPORTALL runs on the area as
// ADDMSNG left it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "bench/quiet_child.h"
#include "tools/board_generator.h"
#include "tools/stored_zip.h"

namespace {

namespace fs = std::filesystem;
using namespace korva;

long fromEnvironment(const char* name, long fallback) {
  const char* text = std::getenv(name);
  const long value = text ? std::atol(text) : 0;
  return value > 0 ? value : fallback;
}

void run(const std::vector<std::string>& words, const fs::path& directory,
         const std::map<std::string, std::string>& env = {}, int alsoFine = 0) {
  bench::runOrAbort(words, directory, env, alsoFine);
}

struct UploadArea {
  fs::path root;
  fs::path pristine;
  fixture::GeneratedBoard board;
  std::vector<std::string> uploads;

  UploadArea() {
    root = fs::temp_directory_path() / ("korva-bench-describe-" + std::to_string(::getpid()));
    pristine = root.string() + "-pristine";
    fixture::BoardPlan plan;
    plan.areas = 1;
    plan.filesPerArea = 2;
    plan.headerLines = 0;
    plan.zipPercent = 100;
    plan.markedPercent = plan.offlinePercent = plan.missingPercent = 0;
    plan.orphanFilesPerArea = 0;
    plan.users = 5;
    plan.logLines = 10;
    plan.mailerLogLines = 10;
    plan.linuxPrograms = true;
    board = fixture::generateBoard(root, plan);
    const std::string big(static_cast<std::size_t>(fromEnvironment("KORVA_BENCH_MB", 20)) << 20, 'u');
    const auto bytes = fixture::makeStoredZip(
        {{"README.TXT", "Read me first", false}, {"DATA.BIN", big, false}}, 0x21000000);
    for (long k = 0; k < fromEnvironment("KORVA_BENCH_ARCHIVES", 5); ++k) {
      uploads.push_back("UPLOAD" + std::to_string(k) + ".ZIP");
      std::ofstream(area() / uploads.back(), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::create_directories(pristine);
    for (const char* kind : {"HDR", "IDX", "TXT"}) fs::copy_file(live(kind), pristine / kind);
  }
  ~UploadArea() {
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::remove_all(pristine, ec);
  }
  fs::path area() const { return board.areas[0].hostPath; }
  fs::path live(const std::string& kind) const {
    return board.hostPath(board.fileBase + kind + "\\FDB1." + kind);
  }
  void restore() const {
    for (const char* kind : {"HDR", "IDX", "TXT"})
      fs::copy_file(pristine / kind, live(kind), fs::copy_options::overwrite_existing);
  }
  // unzip asked for the description files of each archive, as the task
  // asks; 11 is its "no member of those names".
  void unzipAlone(const std::vector<std::string>& archives) const {
    const fs::path work = root / "bench-work";
    for (const std::string& zip : archives) {
      fs::create_directories(work);
      run({"unzip", "-o", "-qq", "-j", "-C", (area() / zip).string(), "FILE_ID.DIZ", "DESC.SDI"}, work, {},
          11);
      fs::remove_all(work);
    }
  }
  std::vector<std::string> allArchives() const {
    std::vector<std::string> zips;
    for (const auto& e : fs::directory_iterator(area()))
      if (e.path().extension() == ".ZIP") zips.push_back(e.path().filename().string());
    return zips;
  }
};

UploadArea& uploadArea() {
  static UploadArea a;
  return a;
}

void BM_DescribeUploadsPaired(benchmark::State& state, const std::string& keyword) {
  auto& a = uploadArea();
  const char* program = std::getenv("KORVA_BENCH_PROGRAM");  // another korva to time
  const std::vector<std::string> korva{program ? program : KORVA_BINARY_DIR "/korva", a.board.korvaConfig,
                                       keyword};
  const bool importAll = keyword == "IMPORTALL";
  if (importAll) {
    a.restore();
    run({korva[0], a.board.korvaConfig, "ADDMSNG"}, a.root, a.board.env);
  }
  const std::vector<std::string> archives = importAll ? a.allArchives() : a.uploads;
  std::vector<double> ratios, perArchive;
  int pair = 0;
  for (auto _ : state) {
    if (!importAll) a.restore();
    ::sync();
    double task = 0, alone = 0;
    auto runTask = [&] { task = bench::secondsOf([&] { run(korva, a.root, a.board.env); }); };
    if (pair++ % 2 == 0) {
      runTask();
      alone = bench::secondsOf([&] { a.unzipAlone(archives); });
    } else {
      alone = bench::secondsOf([&] { a.unzipAlone(archives); });
      runTask();
    }
    state.SetIterationTime(task);
    ratios.push_back(task / alone);
    perArchive.push_back(task * 1000 / static_cast<double>(archives.size()));
  }
  state.counters["archives"] = static_cast<double>(archives.size());
  bench::reportRatios(state, "ms_per_archive", perArchive);
  bench::reportRatios(state, "vs_unzip", ratios);
}
BENCHMARK_CAPTURE(BM_DescribeUploadsPaired, ADDMSNG, std::string("ADDMSNG"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_DescribeUploadsPaired, IMPORTALL, std::string("IMPORTALL"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
