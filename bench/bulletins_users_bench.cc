// The user bulletins on a USERS.BBS of 1,000,000 users (about 1 GB), beside
// `cat USERS.BBS > /dev/null` on the same file: the bulletin is one
// sequential pass and should stay within three times the time of cat.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "korva/program/run.h"
#include "korva/tasks/task_table.h"
#include "support/run_host.h"
#include "tools/board_generator.h"

namespace {

// Times two user tasks and a plain cat over the same large USERS.BBS. The board has a million
// users but just one area of four entries and short logs, so the user file makes up nearly all of
// it. userBoard() builds it on first use, before the timed loop of whichever benchmark asks first,
// and keeps it until exit.
struct UserBoard {
  UserBoard() {
    root = std::filesystem::temp_directory_path() / ("korva-bench-users-" + std::to_string(::getpid()));
    korva::fixture::BoardPlan spec;
    spec.users = 1000000;
    spec.areas = 1;
    spec.filesPerArea = 4;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    spec.createFiles = false;
    spec.recordEntries = false;
    board = korva::fixture::generateBoard(root, spec);
  }
  ~UserBoard() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
  korva::fixture::GeneratedBoard board;
};

UserBoard& userBoard() {
  static UserBoard b;
  return b;
}

void runTask(benchmark::State& state, const char* keyword) {
  auto& b = userBoard();
  korva::test::RunHost host(b.root);
  host.environment.set("RA", "C:\\RA");
  for (auto _ : state) {
    auto p = host.platform();
    if (korva::program::runKorva(p, korva::tasks::korvaTasks(), {b.board.korvaConfig, keyword}) != 0)
      state.SkipWithError("korva failed");
  }
  // This is worked out from the file size, not counted: it credits one pass per iteration. A task
  // that read the file twice would show a lower rate, not more bytes.
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations()) *
      static_cast<std::int64_t>(std::filesystem::file_size(b.board.hostPath(b.board.usersBbs))));
}

void BM_TopUploadersMillionUsers(benchmark::State& state) { runTask(state, "TOPUL"); }
void BM_LowCallersMillionUsers(benchmark::State& state) { runTask(state, "LOWCALL"); }

// The reading happens in a child process, so the CPU time column leaves it out; wall time is the
// figure to set beside the tasks. It includes starting a shell and cat.
void BM_CatUsersBbs(benchmark::State& state) {
  auto& b = userBoard();
  const std::string command = "cat '" + b.board.hostPath(b.board.usersBbs).string() + "' > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations()) *
      static_cast<std::int64_t>(std::filesystem::file_size(b.board.hostPath(b.board.usersBbs))));
}

}  // namespace

// Benchmarks run in the order of registration, so cat runs both before and after the tasks. The
// gap between its two figures shows how far the file cache or the machine's load shifted
// meanwhile.
BENCHMARK(BM_CatUsersBbs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TopUploadersMillionUsers)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LowCallersMillionUsers)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CatUsersBbs)->Unit(benchmark::kMillisecond)->Iterations(5);
