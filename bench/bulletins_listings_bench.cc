// ALLFILE1 and NEWFILE1 on 1,000 areas of 1,000 entries each, against the
// physical limit of the same work: reading every area's header, index and
// description files once, whole.  The counter hdr_passes (bytes read from
// header files / their total size) shows one pass over each header file;
// ratio_to_reading is the task's time over the reading's time of the same
// run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/header_read_counter.h"
#include "common/configuration.h"
#include "korva/program/run.h"
#include "korva/tasks/task_table.h"
#include "platform/file_system_wrapper.h"
#include "support/run_host.h"
#include "tools/board_generator.h"

namespace {

namespace fs = std::filesystem;

struct ListingBoard {
  ListingBoard() {
    root = fs::temp_directory_path() / ("korva-bench-listings-" + std::to_string(::getpid()));
    korva::fixture::BoardPlan spec;
    spec.areas = 1000;
    spec.filesPerArea = 1000;
    spec.users = 10;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    spec.createFiles = false;
    spec.recordEntries = false;
    spec.enabledTasks = {"ALLFILE1", "NEWFILE1"};
    board = korva::fixture::generateBoard(root, spec);
    today = spec.today;
    for (const auto& e : fs::directory_iterator(board.hostPath(board.fileBase + "HDR")))
      headerBytes += e.file_size();
  }
  ~ListingBoard() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
  korva::fixture::GeneratedBoard board;
  std::uint64_t headerBytes = 0;
  korva::DateTime today;
};

ListingBoard& listingBoard() {
  static ListingBoard b;
  return b;
}

// Reads every area's three files once, whole, in large blocks: what any
// listing of every area must at least read.
double readEveryAreaOnce(const ListingBoard& b) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<char> block(1 << 16);
  std::uint64_t total = 0;
  for (const char* kind : {"HDR", "IDX", "TXT"}) {
    for (const auto& e : fs::directory_iterator(b.board.hostPath(b.board.fileBase + kind))) {
      std::ifstream in(e.path(), std::ios::binary);
      while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
        total += static_cast<std::uint64_t>(in.gcount());
    }
  }
  benchmark::DoNotOptimize(total);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void runListing(benchmark::State& state, const char* keyword) {
  auto& b = listingBoard();
  // The board's today, so that NEWFILE1 (30 days) lists about a quarter of
  // the files (uploads reach 120 days back).
  korva::test::RunHost host(b.root, b.today);
  host.environment.set("RA", "C:\\RA");
  korva::bench::HeaderReadCounter counter(host.files());
  double taskSeconds = 0;
  double readSeconds = 0;
  for (auto _ : state) {
    readSeconds += readEveryAreaOnce(b);
    const auto start = std::chrono::steady_clock::now();
    auto p = host.platform(counter);
    if (korva::program::runKorva(p, korva::tasks::korvaTasks(), {b.board.korvaConfig, keyword}) != 0)
      state.SkipWithError("korva failed");
    taskSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["hdr_passes"] = static_cast<double>(counter.bytes) / static_cast<double>(b.headerBytes) /
                                 static_cast<double>(state.iterations());
  state.counters["ratio_to_reading"] = taskSeconds / readSeconds;
  state.counters["listing_MB"] =
      static_cast<double>(fs::file_size(
          b.board.hostPath(b.board.listingDirectory +
                           (std::string(keyword) == "ALLFILE1" ? "ALLFILES.LST" : "NEWFILES.LST")))) /
      1e6;
}

void BM_AllfilesListingThousandAreas(benchmark::State& state) { runListing(state, "ALLFILE1"); }
void BM_NewfilesListingThousandAreas(benchmark::State& state) { runListing(state, "NEWFILE1"); }

}  // namespace

BENCHMARK(BM_AllfilesListingThousandAreas)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_NewfilesListingThousandAreas)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
