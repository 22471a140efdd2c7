// The rebuilding tasks and the backups on one area of 1,000,000 entries,
// side by side with `cp` of the area's three files.  Goals: ABC, PACK and
// KILLHEAD within 3 times the copy, BAK and RESTORE within 1.5 times.
//
// Every iteration starts from the generated files (restored outside the
// timing), so ABC always sorts an unsorted area.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "korva/filedb/area_backups.h"
#include "korva/filedb/area_rebuilds.h"
#include "korva/radata/description_window.h"
#include "korva/radata/file_database.h"
#include "platform/host_file_system.h"
#include "tools/board_generator.h"

namespace {

namespace fs = std::filesystem;
using namespace korva;

constexpr std::uint32_t kEntries = 1000000;

struct BigArea {
  fs::path root;
  fs::path pristine;
  fixture::GeneratedBoard board;
  std::unique_ptr<platform::HostFileSystem> files;
  std::unique_ptr<radata::FileDatabaseSite> site;

  BigArea() {
    root = fs::temp_directory_path() / ("korva-bench-fdb-" + std::to_string(::getpid()));
    pristine = root.string() + "-pristine";
    fixture::BoardPlan spec;
    spec.areas = 1;
    spec.filesPerArea = kEntries;
    spec.headerLines = 40;
    spec.createFiles = false;
    spec.recordEntries = false;
    spec.users = 5;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    board = fixture::generateBoard(root, spec);
    fs::create_directories(pristine);
    for (const char* kind : {"HDR", "IDX", "TXT"}) fs::copy_file(live(kind), pristine / kind);
    platform::DriveMap drives;
    drives.map('C', root.string());
    files = std::make_unique<platform::HostFileSystem>(drives);
    site = std::make_unique<radata::FileDatabaseSite>(
        radata::FileDatabaseSite{*files, board.fileBase, board.filesRa, board.systemPath + "BENCH.FIL"});
    std::FILE* list = std::fopen(board.hostPath(board.systemPath + "BENCH.FIL").c_str(), "w");
    std::fputs("1\r\n", list);
    std::fclose(list);
  }
  ~BigArea() {
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::remove_all(pristine, ec);
  }
  fs::path live(const std::string& kind) const {
    return board.hostPath(board.fileBase + kind + "\\FDB1." + kind);
  }
  void restore() const {
    for (const char* kind : {"HDR", "IDX", "TXT"})
      fs::copy_file(pristine / kind, live(kind), fs::copy_options::overwrite_existing);
  }
};

BigArea& area() {
  static BigArea big;
  return big;
}

void shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

void BM_CopyThreeFilesWithCp(benchmark::State& state) {
  auto& a = area();
  const fs::path out = a.root / "cpcopy";
  fs::create_directories(out);
  for (auto _ : state)
    shell("cp '" + a.live("HDR").string() + "' '" + a.live("IDX").string() + "' '" + a.live("TXT").string() +
          "' '" + out.string() + "'");
}
BENCHMARK(BM_CopyThreeFilesWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Abc(benchmark::State& state) {
  auto& a = area();
  for (auto _ : state) {
    state.PauseTiming();
    a.restore();
    state.ResumeTiming();
    (void)filedb::alphabetizeArea(*a.site, 1, [](std::string_view) {});
  }
}
BENCHMARK(BM_Abc)->Unit(benchmark::kMillisecond)->UseRealTime();

void packBench(benchmark::State& state, filedb::PackFilter filter) {
  auto& a = area();
  radata::DescriptionWindow window(*a.files);
  for (auto _ : state) {
    state.PauseTiming();
    a.restore();
    state.ResumeTiming();
    (void)filedb::packArea(*a.site, 1, filter, window, [](std::string_view) {});
  }
}
void BM_Pack(benchmark::State& state) { packBench(state, filedb::PackFilter::kDropMarked); }
void BM_KillHead(benchmark::State& state) { packBench(state, filedb::PackFilter::kDropHeaderLines); }
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KillHead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Bak(benchmark::State& state) {
  auto& a = area();
  a.restore();
  for (auto _ : state) filedb::backupAreaFiles(*a.site, 1, [](std::string_view) {});
}
BENCHMARK(BM_Bak)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Restore(benchmark::State& state) {
  auto& a = area();
  a.restore();
  filedb::backupAreaFiles(*a.site, 1, [](std::string_view) {});
  for (auto _ : state) filedb::restoreAreaFiles(*a.site, 1, [](std::string_view) {});
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
