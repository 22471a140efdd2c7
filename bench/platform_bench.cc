// Path resolution and directory search of the host file system on a file
// area directory of many files: exact names, names in another letter case,
// a single-name search and a wildcard search.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/host_file_system.h"
#include "platform/temporary_directory.h"

namespace {

using korva::platform::Access;
using korva::platform::DriveMap;
using korva::platform::HostFileSystem;

// One area directory with `files` empty files named F0000001.ZIP ... in
// lower case on the host, under c/RA/FILES.
class AreaOnDisk {
 public:
  explicit AreaOnDisk(int files) : files_(files) {
    root_ = korva::platform::makeTemporaryDirectory("korva-bench");
    std::filesystem::create_directories(root_ + "/c/ra/files");
    for (int i = 0; i < files; ++i) {
      int fd =
          ::open((root_ + "/c/ra/files/" + name(i, false)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
    }
    DriveMap map;
    map.map('C', root_ + "/c");
    fs_ = std::make_unique<HostFileSystem>(map);
  }
  ~AreaOnDisk() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  static std::string name(int i, bool upper) {
    char text[16];
    std::snprintf(text, sizeof text, upper ? "F%07d.ZIP" : "f%07d.zip", i);
    return text;
  }
  HostFileSystem& fs() { return *fs_; }
  int files() const { return files_; }

 private:
  int files_;
  std::string root_;
  std::unique_ptr<HostFileSystem> fs_;
};

AreaOnDisk& area(int files) {
  static std::unique_ptr<AreaOnDisk> shared;
  if (!shared || shared->files() != files) shared = std::make_unique<AreaOnDisk>(files);
  return *shared;
}

void openByName(benchmark::State& state, const char* dir, bool upper) {
  auto& a = area(static_cast<int>(state.range(0)));
  (void)a.fs().open(std::string(dir) + AreaOnDisk::name(0, upper), {Access::kRead});  // reads the listing
  int i = 0;
  for (auto _ : state) {
    std::string path = std::string(dir) + AreaOnDisk::name(i, upper);
    auto f = a.fs().open(path, {Access::kRead});
    if (!f) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(f);
    i = (i + 7919) % a.files();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_OpenExactName(benchmark::State& state) { openByName(state, "C:\\ra\\files\\", false); }
void BM_OpenOtherCaseName(benchmark::State& state) { openByName(state, "C:\\ra\\files\\", true); }
void BM_OpenOtherCasePath(benchmark::State& state) { openByName(state, "C:\\RA\\FILES\\", true); }

// A task that adds files to the area while it looks names up in another
// letter case: its own changes must not make every lookup read the
// directory again.
void BM_CreateThenOpenOtherCase(benchmark::State& state) {
  auto& a = area(static_cast<int>(state.range(0)));
  (void)a.fs().open("C:\\ra\\files\\" + AreaOnDisk::name(0, true), {Access::kRead});
  int i = 0;
  int made = 0;
  for (auto _ : state) {
    std::string fresh = "C:\\ra\\files\\N" + std::to_string(made++) + ".TMP";
    if (!a.fs().create(fresh)) state.SkipWithError("create failed");
    if (!a.fs().open("C:\\ra\\files\\" + AreaOnDisk::name(i, true), {Access::kRead}))
      state.SkipWithError("open failed");
    (void)a.fs().remove(fresh);
    i = (i + 7919) % a.files();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FindOneName(benchmark::State& state) {
  auto& a = area(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    auto found = a.fs().find("C:\\RA\\FILES\\" + AreaOnDisk::name(i, true), 0);
    if (!found) state.SkipWithError("find failed");
    i = (i + 7919) % a.files();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FindAllFiles(benchmark::State& state) {
  auto& a = area(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto found = a.fs().find("C:\\RA\\FILES\\*.*", 0);
    if (!found || found->size() != static_cast<std::size_t>(a.files())) state.SkipWithError("find failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// KORVA_BENCH_FILES=1000000 measures an area of a million files.
int filesPerArea() {
  const char* text = std::getenv("KORVA_BENCH_FILES");
  int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 200000;
}

BENCHMARK(BM_OpenExactName)->Arg(filesPerArea());
BENCHMARK(BM_OpenOtherCaseName)->Arg(filesPerArea());
BENCHMARK(BM_OpenOtherCasePath)->Arg(filesPerArea());
BENCHMARK(BM_CreateThenOpenOtherCase)->Arg(filesPerArea());
BENCHMARK(BM_FindOneName)->Arg(filesPerArea());
BENCHMARK(BM_FindAllFiles)->Arg(filesPerArea())->Unit(benchmark::kMillisecond);

}  // namespace
