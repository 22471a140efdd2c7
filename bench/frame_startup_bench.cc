// Start-up of a korva run on large boards, and the cost of one activity log
// line (every line is opened, appended and closed, so it is on disk before
// the run goes on).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

#include "korva/program/run.h"
#include "korva/program/startup.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/tasks/task_table.h"
#include "support/run_host.h"
#include "tools/board_generator.h"

namespace {

using namespace korva;

struct BenchBoard {
  explicit BenchBoard(std::uint32_t areas) : dir("korva-frame-bench"), root(dir.path()) {
    fixture::BoardPlan spec;
    spec.areas = areas;
    spec.filesPerArea = 2;
    spec.users = 2;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    spec.createFiles = false;
    spec.recordEntries = false;
    board = fixture::generateBoard(root, spec);
    host = std::make_unique<test::RunHost>(root);
    host->environment.set("RA", board.env.at("RA"));
  }
  platform::Platform platform() { return host->platform(); }
  test::TempDir dir;
  std::filesystem::path root;
  fixture::GeneratedBoard board;
  std::unique_ptr<test::RunHost> host;
};

// CONFIG.RA, FILES.RA with the three database files of every area tested,
// the valid-area list written, MESSAGES.RA.
void BM_ReadRemoteAccessFiles(benchmark::State& state) {
  BenchBoard b(static_cast<std::uint32_t>(state.range(0)));
  auto p = b.platform();
  for (auto _ : state) {
    run::RunContext ctx(p);
    ctx.startDirectory = "C:\\";
    (void)program::readEnvironment(ctx);
    (void)program::loadConfigurationFile(ctx, b.board.korvaConfig);
    ctx.activityLog.open = false;
    if (!program::readRemoteAccessFiles(ctx).proceed) state.SkipWithError("refused");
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
    auto p = b.platform();
    if (program::runKorva(p, tasks::korvaTasks(), {b.board.korvaConfig, "NOTHING"}) != 0)
      state.SkipWithError("run failed");
    state.PauseTiming();
    std::filesystem::remove(b.root / "RA" / "KORVA" / "KORVA.LOG");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RunWithoutTasks)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LogLine(benchmark::State& state) {
  BenchBoard b(1);
  auto p = b.platform();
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
