// How fast korvagen's generator writes the boards that the other benchmarks
// stand on: 1,000 areas of 1,000 entries, one area of 1,000,000 entries,
// 1,000,000 users, and a small board with real files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/temporary_directory.h"
#include "tools/board_generator.h"

namespace {

using korva::fixture::BoardPlan;

// Times korva::fixture::generateBoard on four board shapes. Each benchmark passes a BoardPlan to
// generate(), which gives each iteration a new ScratchDir, writes the board there and removes it
// with the timer paused. Record counts add up over all iterations and come out as a rate.
// ScratchDir owns its directory and cannot be copied, since two owners would both remove the same
// tree.
class ScratchDir {
 public:
  ScratchDir() : path_(korva::platform::makeTemporaryDirectory("korva-bench")) {}
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ec;
    // The error_code form reports a failed removal through ec instead of throwing, which in a
    // destructor would end the program.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

BoardPlan recordsOnly(std::uint32_t areas, std::uint32_t files, std::uint32_t users) {
  BoardPlan spec;
  spec.areas = areas;
  spec.filesPerArea = files;
  spec.users = users;
  spec.createFiles = false;
  spec.recordEntries = false;
  return spec;
}

void generate(benchmark::State& state, const BoardPlan& spec) {
  std::uint64_t records = 0;
  for (auto _ : state) {
    // The optional lets reset() remove the board at a chosen point, between PauseTiming and
    // ResumeTiming. A plain local would be removed at the end of the loop body, with the timer
    // running.
    std::optional<ScratchDir> dir(std::in_place);
    if (dir->path().empty()) {
      state.SkipWithError("no scratch directory");
      return;
    }
    const auto board = korva::fixture::generateBoard(dir->path(), spec);
    for (const auto& a : board.areas) records += a.records;
    records += spec.users;  // USERS.BBS records count as records too
    state.PauseTiming();    // removing the board is not part of the work
    dir.reset();
    state.ResumeTiming();
  }
  // kIsRate divides by the time of the whole run, so records has to be the sum over all
  // iterations, not the count of the last one.
  state.counters["records"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}

void BM_ThousandAreasOfThousandEntries(benchmark::State& state) {
  generate(state, recordsOnly(1000, 1000, 10));
}
void BM_OneAreaOfMillionEntries(benchmark::State& state) { generate(state, recordsOnly(1, 1000000, 10)); }
void BM_MillionUsers(benchmark::State& state) { generate(state, recordsOnly(1, 10, 1000000)); }
void BM_SmallBoardWithFiles(benchmark::State& state) {
  BoardPlan spec;
  spec.areas = 20;
  spec.filesPerArea = 50;
  generate(state, spec);
}

BENCHMARK(BM_ThousandAreasOfThousandEntries)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OneAreaOfMillionEntries)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MillionUsers)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SmallBoardWithFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
