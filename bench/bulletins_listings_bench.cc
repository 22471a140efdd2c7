// ALLFILE1 and NEWFILE1 on 1,000 areas of 1,000 entries each, against the
// physical limit of the same work: reading every area's header, index and
// description files once, whole, and writing the listing's bytes once as a
// listing must be written (to a new file beside the old one, flushed to the
// disk, renamed over the old one, the directory synced).  The counter
// hdr_passes (bytes read from header files / their total size) shows one
// pass over each header file.  Each iteration times the task and the
// yardstick in an order that alternates; vs_read_write (the goal's figure)
// is the task's time over the yardstick's, vs_read over the reading alone,
// each the median of the iterations with their least and greatest.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/header_read_counter.h"
#include "bench/paired_timing.h"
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
  const fs::path listing = b.board.hostPath(
      b.board.listingDirectory + (std::string(keyword) == "ALLFILE1" ? "ALLFILES.LST" : "NEWFILES.LST"));
  const fs::path yardstickCopy = fs::path(listing).replace_extension(".YRD");
  auto runTask = [&] {
    const auto start = std::chrono::steady_clock::now();
    auto p = host.platform(counter);
    if (korva::program::runKorva(p, korva::tasks::korvaTasks(), {b.board.korvaConfig, keyword}) != 0)
      state.SkipWithError("korva failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // A first run makes the listing whose bytes the yardstick writes; from
  // then on the task and the yardstick each replace a listing of that size.
  runTask();
  counter.bytes = 0;
  std::vector<char> bytes(fs::file_size(listing));
  std::ifstream(listing, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  (void)korva::bench::writeDurably(yardstickCopy, bytes);

  std::vector<double> vsRead, vsReadWrite, readMs, writeMs;
  int pair = 0;
  for (auto _ : state) {
    double task = 0, read = 0, write = 0;
    auto yardstick = [&] {
      read = readEveryAreaOnce(b);
      write = korva::bench::writeDurably(yardstickCopy, bytes);
    };
    if (pair++ % 2 == 0) {
      task = runTask();
      yardstick();
    } else {
      yardstick();
      task = runTask();
    }
    state.SetIterationTime(task);
    vsRead.push_back(task / read);
    vsReadWrite.push_back(task / (read + write));
    readMs.push_back(read * 1000);
    writeMs.push_back(write * 1000);
  }
  std::error_code ec;
  fs::remove(yardstickCopy, ec);
  state.counters["hdr_passes"] = static_cast<double>(counter.bytes) / static_cast<double>(b.headerBytes) /
                                 static_cast<double>(state.iterations());
  state.counters["read_ms"] = korva::bench::median(readMs);
  state.counters["write_sync_ms"] = korva::bench::median(writeMs);
  korva::bench::reportRatios(state, "vs_read", vsRead);
  korva::bench::reportRatios(state, "vs_read_write", vsReadWrite);
  state.counters["listing_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_AllfilesListingThousandAreas(benchmark::State& state) { runListing(state, "ALLFILE1"); }
void BM_NewfilesListingThousandAreas(benchmark::State& state) { runListing(state, "NEWFILE1"); }

}  // namespace

BENCHMARK(BM_AllfilesListingThousandAreas)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_NewfilesListingThousandAreas)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
