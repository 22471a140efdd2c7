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

// Writes `bytes` as the listing is written: to a new file beside `target`
// in 1 MiB blocks, synced, renamed over `target`, the directory synced.
double writeListingOnce(const fs::path& target, const std::vector<char>& bytes) {
  const fs::path temporary = fs::path(target).replace_extension(".$YD");
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("creating " + temporary.string());
  constexpr std::size_t kBlock = 1 << 20;
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, std::min(kBlock, bytes.size() - at));
    if (n <= 0) throw std::runtime_error("writing " + temporary.string());
    at += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) throw std::runtime_error("syncing " + temporary.string());
  if (std::rename(temporary.c_str(), target.c_str()) != 0) throw std::runtime_error("renaming");
  const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0 || ::fsync(dir) != 0 || ::close(dir) != 0) throw std::runtime_error("syncing the directory");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void reportRatios(benchmark::State& state, const std::string& name, const std::vector<double>& values) {
  if (values.empty()) return;
  state.counters[name] = median(values);
  state.counters[name + "_min"] = *std::min_element(values.begin(), values.end());
  state.counters[name + "_max"] = *std::max_element(values.begin(), values.end());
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
  (void)writeListingOnce(yardstickCopy, bytes);

  std::vector<double> vsRead, vsReadWrite, readMs, writeMs;
  int pair = 0;
  for (auto _ : state) {
    double task = 0, read = 0, write = 0;
    auto yardstick = [&] {
      read = readEveryAreaOnce(b);
      write = writeListingOnce(yardstickCopy, bytes);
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
  state.counters["read_ms"] = median(readMs);
  state.counters["write_sync_ms"] = median(writeMs);
  reportRatios(state, "vs_read", vsRead);
  reportRatios(state, "vs_read_write", vsReadWrite);
  state.counters["listing_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_AllfilesListingThousandAreas(benchmark::State& state) { runListing(state, "ALLFILE1"); }
void BM_NewfilesListingThousandAreas(benchmark::State& state) { runListing(state, "NEWFILE1"); }

}  // namespace

BENCHMARK(BM_AllfilesListingThousandAreas)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_NewfilesListingThousandAreas)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
