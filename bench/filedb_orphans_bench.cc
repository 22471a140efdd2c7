// KILLORP and ADDMSNG on large areas, side by side with the physical work
// they cannot avoid.  Goals: KILLORP on 1,000,000 entries whose files are
// all there within 3 times one stat(2) per entry by a plain loop; ADDMSNG on
// 100,000 entries whose directory holds 1,000 new plain files within 3
// times a listing of the directory plus a durable copy of the area's three
// files, what one rebuild of the area must at least do: each file copied
// inside the kernel to a new file, flushed to the disk and renamed over the
// copy before, the directory synced.  BM_AddMsngPaired times ADDMSNG and
// that yardstick in one run, in an order that alternates, and reports the
// median ratio (vs_list_copy_sync) with its least and greatest.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "korva/filedb/area_rebuilds.h"
#include "korva/filedb/file_descriptions.h"
#include "korva/filedb/missing_files.h"
#include "korva/filedb/orphans.h"
#include "korva/radata/description_window.h"
#include "korva/radata/file_database.h"
#include "korva/radata/file_header_record.h"
#include "platform/host_file_system.h"
#include "tools/board_generator.h"

namespace {

namespace fs = std::filesystem;
using namespace korva;

// One area of `entries` entries whose files all lie (empty) in its
// directory, plus `extra` unlisted plain files.
struct AreaOnDisk {
  fs::path root;
  fs::path pristine;
  fixture::GeneratedBoard board;
  std::unique_ptr<platform::HostFileSystem> files;
  std::unique_ptr<radata::FileDatabaseSite> site;
  std::vector<std::string> names;  // of the listed files

  // Every `missingEvery`-th listed file (counting from 1) is left out of
  // the directory when it is not 0.
  AreaOnDisk(std::uint32_t entries, std::uint32_t extra, const std::string& tag,
             std::uint32_t missingEvery = 0) {
    root = fs::temp_directory_path() / ("korva-bench-" + tag + "-" + std::to_string(::getpid()));
    pristine = root.string() + "-pristine";
    fixture::BoardPlan spec;
    spec.areas = 1;
    spec.filesPerArea = entries;
    spec.createFiles = false;
    spec.recordEntries = false;
    spec.markedPercent = spec.offlinePercent = spec.missingPercent = 0;
    spec.users = 5;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    board = fixture::generateBoard(root, spec);
    const fs::path dir = board.areas[0].hostPath;
    fs::create_directories(dir);
    std::ifstream hdr(live("HDR"), std::ios::binary);
    std::vector<char> record(radata::FileHeaderRecord::kSize);
    while (hdr.read(record.data(), static_cast<std::streamsize>(record.size()))) {
      const auto r = radata::FileHeaderRecord::decode(
                         std::span(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()))
                         .value();
      if (!r.name.empty()) names.push_back(r.name.text());
    }
    for (std::size_t i = 0; i < names.size(); ++i)
      if (missingEvery == 0 || (i + 1) % missingEvery != 0) touch(dir / names[i]);
    for (std::uint32_t i = 0; i < extra; ++i) touch(dir / ("NEW" + std::to_string(i) + ".TXT"));
    fs::create_directories(pristine);
    for (const char* kind : {"HDR", "IDX", "TXT"}) fs::copy_file(live(kind), pristine / kind);
    platform::DriveMap drives;
    drives.map('C', root.string());
    files = std::make_unique<platform::HostFileSystem>(drives);
    site = std::make_unique<radata::FileDatabaseSite>(
        radata::FileDatabaseSite{*files, board.fileBase, board.filesRa, board.systemPath + "BENCH.FIL"});
    std::ofstream(board.hostPath(board.systemPath + "BENCH.FIL")) << "1\r\n";
  }
  ~AreaOnDisk() {
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::remove_all(pristine, ec);
  }
  static void touch(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    ::close(fd);
  }
  fs::path live(const std::string& kind) const {
    return board.hostPath(board.fileBase + kind + "\\FDB1." + kind);
  }
  void restore() const {
    for (const char* kind : {"HDR", "IDX", "TXT"})
      fs::copy_file(pristine / kind, live(kind), fs::copy_options::overwrite_existing);
  }
};

AreaOnDisk& millionArea() {
  static AreaOnDisk a(1000000, 0, "killorp");
  return a;
}
AreaOnDisk& addArea() {
  static AreaOnDisk a(100000, 1000, "addmsng");
  return a;
}

void BM_StatEveryEntry(benchmark::State& state) {
  auto& a = millionArea();
  const std::string dir = a.board.areas[0].hostPath.string() + "/";
  for (auto _ : state) {
    std::size_t found = 0;
    struct stat st {};
    for (const auto& n : a.names) found += ::stat((dir + n).c_str(), &st) == 0;
    if (found != a.names.size()) std::abort();
  }
  state.counters["entries"] = static_cast<double>(a.names.size());
}
BENCHMARK(BM_StatEveryEntry)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KillOrp(benchmark::State& state) {
  auto& a = millionArea();
  for (auto _ : state) {
    const auto marked =
        filedb::markOrphanedEntries(*a.site, 1, a.board.areas[0].dosPath, [](std::string_view) {});
    if (!marked || *marked != 0) std::abort();
  }
}
BENCHMARK(BM_KillOrp)->Unit(benchmark::kMillisecond)->UseRealTime();

std::size_t listDirectory(const fs::path& dir) {
  std::size_t seen = 0;
  DIR* d = ::opendir(dir.c_str());
  if (!d) std::abort();
  while (dirent* e = ::readdir(d)) seen += e->d_name[0] != '.';
  ::closedir(d);
  return seen;
}

// `source` to a new file beside `target`, copied in the kernel, flushed,
// renamed over `target`.
void copyDurably(const fs::path& source, const fs::path& target) {
  const fs::path temporary = fs::path(target).replace_extension(".$YD");
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) std::abort();
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n < 0) std::abort();
    if (n == 0) break;
  }
  if (::fsync(out) != 0 || ::close(out) != 0 || ::close(in) != 0) std::abort();
  if (std::rename(temporary.c_str(), target.c_str()) != 0) std::abort();
}

// KILLORP on an area of KORVA_BENCH_ENTRIES entries (100,000 by default;
// 1000000 for the goal's size) of which every 25th file is missing, side by
// side with a listing of the directory and a durable copy of the header
// file (each pair from the same header file as it was before the marks).
AreaOnDisk& orphanedArea() {
  const char* text = std::getenv("KORVA_BENCH_ENTRIES");
  static AreaOnDisk a(text ? static_cast<std::uint32_t>(std::atol(text)) : 100000u, 0, "orphaned", 25);
  return a;
}

void BM_KillOrpPaired(benchmark::State& state) {
  auto& a = orphanedArea();
  const fs::path copies = a.root / "copies";
  fs::create_directories(copies);
  auto yardstick = [&] {
    benchmark::DoNotOptimize(listDirectory(a.board.areas[0].hostPath));
    copyDurably(a.live("HDR"), copies / "HDR");
    const int dir = ::open(copies.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0 || ::close(dir) != 0) std::abort();
  };
  a.restore();
  yardstick();
  const std::uint64_t expected = a.names.size() / 25;
  std::vector<double> ratios, yardstickMs;
  int pair = 0;
  for (auto _ : state) {
    a.restore();
    ::sync();
    double task = 0;
    double copy = 0;
    auto runTask = [&] {
      task = bench::secondsOf([&] {
        const auto marked =
            filedb::markOrphanedEntries(*a.site, 1, a.board.areas[0].dosPath, [](std::string_view) {});
        if (!marked || *marked != expected) std::abort();
      });
    };
    if (pair++ % 2 == 0) {
      runTask();
      copy = bench::secondsOf(yardstick);
    } else {
      copy = bench::secondsOf(yardstick);
      runTask();
    }
    state.SetIterationTime(task);
    ratios.push_back(task / copy);
    yardstickMs.push_back(copy * 1000);
  }
  state.counters["entries"] = static_cast<double>(a.names.size());
  state.counters["marked"] = static_cast<double>(expected);
  state.counters["list_copy_sync_ms"] = bench::median(yardstickMs);
  bench::reportRatios(state, "vs_list_copy_sync", ratios);
}
BENCHMARK(BM_KillOrpPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_AddMsng(benchmark::State& state) {
  auto& a = addArea();
  filedb::ListingDescriptions listings(*a.files, a.board.systemPath + "listings.ctl");
  const filedb::DescribeFile describe = [&](std::string_view, std::string_view name) {
    if (auto line = listings.find(name)) return filedb::FoundDescription{*line, true};
    return filedb::FoundDescription{"No description available", false};
  };
  for (auto _ : state) {
    state.PauseTiming();
    a.restore();
    state.ResumeTiming();
    const auto result = filedb::addMissingFiles(*a.site, 1, a.board.areas[0].dosPath, describe, 0x21000000u,
                                                [](std::string_view) {});
    if (result != filedb::MissingFilesResult::kRebuilt) std::abort();
  }
}
BENCHMARK(BM_AddMsng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddMsngPaired(benchmark::State& state) {
  auto& a = addArea();
  filedb::ListingDescriptions listings(*a.files, a.board.systemPath + "listings.ctl");
  const filedb::DescribeFile describe = [&](std::string_view, std::string_view name) {
    if (auto line = listings.find(name)) return filedb::FoundDescription{*line, true};
    return filedb::FoundDescription{"No description available", false};
  };
  const fs::path copies = a.root / "copies";
  fs::create_directories(copies);
  auto yardstick = [&] {
    benchmark::DoNotOptimize(listDirectory(a.board.areas[0].hostPath));
    for (const char* kind : {"HDR", "IDX", "TXT"}) copyDurably(a.live(kind), copies / kind);
    const int dir = ::open(copies.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0 || ::close(dir) != 0) std::abort();
  };
  a.restore();
  yardstick();  // the copies a later copy replaces, as a rebuild replaces the live files
  std::vector<double> ratios, yardstickMs;
  int pair = 0;
  for (auto _ : state) {
    a.restore();
    ::sync();  // what the restore wrote goes to the disk outside the timing
    double task = 0;
    double copy = 0;
    auto runTask = [&] {
      task = bench::secondsOf([&] {
        if (filedb::addMissingFiles(*a.site, 1, a.board.areas[0].dosPath, describe, 0x21000000u,
                                    [](std::string_view) {}) != filedb::MissingFilesResult::kRebuilt)
          std::abort();
      });
    };
    if (pair++ % 2 == 0) {
      runTask();
      copy = bench::secondsOf(yardstick);
    } else {
      copy = bench::secondsOf(yardstick);
      runTask();
    }
    state.SetIterationTime(task);
    ratios.push_back(task / copy);
    yardstickMs.push_back(copy * 1000);
  }
  state.counters["list_copy_sync_ms"] = bench::median(yardstickMs);
  bench::reportRatios(state, "vs_list_copy_sync", ratios);
}
BENCHMARK(BM_AddMsngPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

}  // namespace
