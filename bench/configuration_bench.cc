// Costs of the configuration file: korva opens the file and reads one area
// map at every inclusion test, so that test is the one that is paid per area
// and task; loading and resizing are paid once per run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/configuration.h"
#include "platform/drive_map.h"
#include "platform/host_file_system.h"
#include "platform/temporary_directory.h"

namespace {

using namespace korva;

class ScratchDrive {
 public:
  ScratchDrive() {
    root_ = platform::makeTemporaryDirectory("korva-bench");
    platform::DriveMap map;
    map.map('C', root_);
    fs_ = std::make_unique<platform::HostFileSystem>(map);
  }
  ~ScratchDrive() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  platform::FileSystem& fs() { return *fs_; }

  // A configuration with maps for `areas` areas.
  void makeConfiguration(std::uint32_t areas) {
    (void)writeNewConfiguration(fs(), "C:\\KORVA.CFG");
    (void)writeNewConfiguration(fs(), "C:\\KORVA.$$$");
    adjustAreaMaps(fs(), "C:\\KORVA.CFG", "C:\\KORVA.$$$", areaMapBytesFor(areas));
    fs().rename("C:\\KORVA.$$$", "C:\\KORVA.CFG").orThrow("bench:step");
  }

 private:
  std::string root_;
  std::unique_ptr<platform::HostFileSystem> fs_;
};

// One inclusion test as a task asks it: open, read one map, close, test a bit.
void BM_AreaInclusionTest(benchmark::State& state) {
  ScratchDrive drive;
  const auto areas = static_cast<std::uint32_t>(state.range(0));
  drive.makeConfiguration(areas);
  const std::uint16_t n = areaMapBytesFor(areas);
  std::uint32_t area = 1;
  std::size_t included = 0;
  for (auto _ : state) {
    const auto map = readAreaMap(drive.fs(), "C:\\KORVA.CFG", area_map::kPack, n);
    included += isAreaIncluded(map, area, areas) ? 1 : 0;
    area = area % areas + 1;
  }
  benchmark::DoNotOptimize(included);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AreaInclusionTest)->Arg(200)->Arg(10000);

void BM_LoadConfiguration(benchmark::State& state) {
  ScratchDrive drive;
  drive.makeConfiguration(200);
  for (auto _ : state) {
    auto loaded = loadConfiguration(drive.fs(), "C:\\KORVA.CFG");
    benchmark::DoNotOptimize(loaded.value().record.postArea);
  }
}
BENCHMARK(BM_LoadConfiguration);

// The editor's resize when FILES.RA has grown to `areas` areas.
void BM_AdjustAreaMaps(benchmark::State& state) {
  ScratchDrive drive;
  drive.makeConfiguration(8);
  const auto n = areaMapBytesFor(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    (void)writeNewConfiguration(drive.fs(), "C:\\KORVA.$$$");
    state.ResumeTiming();
    adjustAreaMaps(drive.fs(), "C:\\KORVA.CFG", "C:\\KORVA.$$$", n);
  }
}
BENCHMARK(BM_AdjustAreaMaps)->Arg(200)->Arg(10000);

void BM_RecordCodec(benchmark::State& state) {
  const auto bytes = encodeConfigurationRecord(defaultConfiguration());
  for (auto _ : state) {
    auto again = encodeConfigurationRecord(decodeConfigurationRecord(bytes).value());
    benchmark::DoNotOptimize(again.data());
  }
}
BENCHMARK(BM_RecordCodec);

}  // namespace
