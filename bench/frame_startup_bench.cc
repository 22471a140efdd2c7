// Start-up of a korva run on large boards, and the cost of one activity log
// line (every line is opened, appended and closed, so it is on disk before
// the run goes on).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

#include "korva/run/activity_log.h"
#include "korva/program/run.h"
#include "korva/run/run_context.h"
#include "korva/program/startup.h"
#include "tests/frame/frame_platform.h"
#include "tools/board_generator.h"

namespace {

using namespace korva;

struct BenchBoard {
  explicit BenchBoard(std::uint32_t areas) {
    root = std::filesystem::temp_directory_path() /
           ("korva-frame-bench-" + std::to_string(::getpid()) + "-" + std::to_string(areas));
    std::filesystem::remove_all(root);
    fixture::BoardSpec spec;
    spec.areas = areas;
    spec.filesPerArea = 2;
    spec.users = 2;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    spec.createFiles = false;
    spec.recordEntries = false;
    board = fixture::generateBoard(root, spec);
    host = std::make_unique<test::FramePlatform>(root);
    host->env.values["RA"] = board.env.at("RA");
  }
  ~BenchBoard() {
    host.reset();
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  fixture::GeneratedBoard board;
  std::unique_ptr<test::FramePlatform> host;
};

// CONFIG.RA, FILES.RA with the three database files of every area tested,
// the valid-area list written, MESSAGES.RA.
void BM_ReadRemoteAccessFiles(benchmark::State& state) {
  BenchBoard b(static_cast<std::uint32_t>(state.range(0)));
  auto p = b.host->platform();
  for (auto _ : state) {
    run::RunContext ctx(p);
    ctx.startDirectory = "C:\\";
    (void)program::readEnvironment(ctx);
    (void)program::loadConfigurationFile(ctx, b.board.korvaConfig);
    ctx.activityLog.open = false;
    if (program::readRemoteAccessFiles(ctx)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(ctx.validAreas.size());
    ctx.validAreaListHold.reset();
    std::filesystem::remove(b.root / "RA" / "KORVA" /
                            std::filesystem::path(ctx.validAreaListPath).filename());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRemoteAccessFiles)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A whole run that runs no task: start-up, KORVA.DAT, the log and its merge.
void BM_RunWithoutTasks(benchmark::State& state) {
  BenchBoard b(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    auto p = b.host->platform();
    if (program::runKorva(p, {b.board.korvaConfig, "NOTHING"}) != 0) state.SkipWithError("run failed");
    state.PauseTiming();
    std::filesystem::remove(b.root / "RA" / "KORVA" / "KORVA.LOG");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RunWithoutTasks)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LogLine(benchmark::State& state) {
  BenchBoard b(1);
  auto p = b.host->platform();
  run::RunContext ctx(p);
  ctx.startDirectory = "C:\\";
  (void)program::loadConfigurationFile(ctx, b.board.korvaConfig);
  run::openActivityLog(ctx);
  for (auto _ : state) run::logLine(ctx, "(BENCH) One line of a task, about as long as most of them are");
  state.SetItemsProcessed(state.iterations());
  run::closeActivityLog(ctx);
}
BENCHMARK(BM_LogLine);

}  // namespace
