// FILERPT and TOPFILE on 1,000 areas of 1,000 entries each.  Both read every
// selected header file once from start to end; the counter hdr_passes (bytes
// read from header files / their total size) shows it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/header_read_counter.h"
#include "korva/program/run.h"
#include "korva/tasks/task_table.h"
#include "platform/file_system_wrapper.h"
#include "support/run_host.h"
#include "tools/board_generator.h"

namespace {

// Runs one korva task after another in this process on a shared generated board and measures how
// many header bytes they read. fileBoard() builds the board on first use, ahead of the timed loop,
// and its destructor removes the directory at normal exit. The summed size of the files in the HDR
// directory is the divisor for what HeaderReadCounter collects. The process id in the directory
// name keeps benchmark programs that run side by side apart.
struct FileBoard {
  FileBoard() {
    root = std::filesystem::temp_directory_path() / ("korva-bench-files-" + std::to_string(::getpid()));
    korva::fixture::BoardPlan spec;
    spec.areas = 1000;
    spec.filesPerArea = 1000;
    spec.users = 10;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    spec.createFiles = false;
    spec.recordEntries = false;
    board = korva::fixture::generateBoard(root, spec);
    for (const auto& e : std::filesystem::directory_iterator(board.hostPath(board.fileBase + "HDR")))
      headerBytes += e.file_size();
  }
  ~FileBoard() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
  korva::fixture::GeneratedBoard board;
  std::uint64_t headerBytes = 0;
};

FileBoard& fileBoard() {
  static FileBoard b;
  return b;
}

void runTask(benchmark::State& state, const char* keyword) {
  auto& b = fileBoard();
  korva::test::RunHost host(b.root);
  host.environment.set("RA", "C:\\RA");
  // One counter serves all iterations: each new platform gets the same object, so its bytes grow
  // over the whole run and are divided by the iteration count at the end.
  korva::bench::HeaderReadCounter counter(host.files());
  for (auto _ : state) {
    auto p = host.platform(counter);
    if (korva::program::runKorva(p, korva::tasks::korvaTasks(), {b.board.korvaConfig, keyword}) != 0)
      state.SkipWithError("korva failed");
  }
  // With 5 iterations that each read the headers once, this is 5 x headerBytes / headerBytes / 5 =
  // 1. A second pass over the files would show as 2.
  state.counters["hdr_passes"] = static_cast<double>(counter.bytes) / static_cast<double>(b.headerBytes) /
                                 static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(counter.bytes));
}

void BM_FileReportThousandAreas(benchmark::State& state) { runTask(state, "FILERPT"); }
void BM_TopFilesThousandAreas(benchmark::State& state) { runTask(state, "TOPFILE"); }

}  // namespace

BENCHMARK(BM_FileReportThousandAreas)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TopFilesThousandAreas)->Unit(benchmark::kMillisecond)->Iterations(5);
