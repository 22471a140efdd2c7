// The rebuilding tasks and the backups on one area of 1,000,000 entries,
// each timed side by side with the physical limit of the same work, in the
// same run and alternating with it (the first of each pair changes from one
// iteration to the next):
//
// - a task that writes files: `cp` of the files it writes, and `cp` + `sync
//   FILE...` of the copies (a task must have its files on the disk before
//   it renames them, `cp` alone only fills the page cache).  Every task here
//   replaces files that are there, so the copies go onto the copies of the
//   pair before (vs_cp, vs_cp_sync); the durable copy into new files is
//   reported beside it (vs_cp_sync_fresh).  Goals: BAK and RESTORE within
//   1.1 times the durable copy, PACK and KILLHEAD within 1.2 times (all
//   three files), ABC within 1.3 times (header and index);
// - a task on an area it leaves unchanged: `cat` of the files it reads.
//   Goal: ABC and PACK within 3 times.
//
// Each benchmark reports the median ratio of its pairs with the smallest
// and largest beside it.  BM_Abc also reports the peak of the heap while ABC
// runs, against the header file's size (goal: at most 1.1).
//
// Every iteration starts from the generated files (put back and synced
// outside the timing), so ABC always sorts an unsorted area and PACK always
// drops the marked records.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "bench/paired_timing.h"
#include "korva/filedb/area_backups.h"
#include "korva/filedb/area_rebuilds.h"
#include "korva/radata/description_window.h"
#include "korva/radata/file_database.h"
#include "platform/host_file_system.h"
#include "tools/board_generator.h"

// The heap in use and its peak, for the memory goal of ABC.
namespace {
std::atomic<std::int64_t> heapInUse{0};
std::atomic<std::int64_t> heapPeak{0};
void* counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  const auto now = heapInUse.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                   static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void uncounted(void* p) {
  if (p == nullptr) return;
  heapInUse.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}
}  // namespace
void* operator new(std::size_t n) { return counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  void* p = std::malloc(n ? n : 1);
  return p ? counted(p) : nullptr;
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  void* p = std::malloc(n ? n : 1);
  return p ? counted(p) : nullptr;
}
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { uncounted(p); }
// Memory asked for at an alignment (large-page buffers) is counted too.
void* operator new(std::size_t n, std::align_val_t a) {
  return counted(std::aligned_alloc(static_cast<std::size_t>(a), n ? n : 1));
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return counted(std::aligned_alloc(static_cast<std::size_t>(a), n ? n : 1));
}
void operator delete(void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { uncounted(p); }

namespace {

namespace fs = std::filesystem;
using namespace korva;

constexpr std::uint32_t kEntries = 1000000;
const int kPairs = bench::pairsOr(5);
const std::vector<std::string> kAllThree = {"HDR", "IDX", "TXT"};
const std::vector<std::string> kHeaderAndIndex = {"HDR", "IDX"};

void shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

struct BigArea {
  fs::path root;
  fs::path pristine;  // the generated files
  fs::path sorted;    // the files as ABC leaves them
  fs::path packed;    // the files as PACK leaves them
  fs::path copies;    // where cp writes
  fixture::GeneratedBoard board;
  std::unique_ptr<platform::HostFileSystem> files;
  std::unique_ptr<radata::FileDatabaseSite> site;

  BigArea() {
    root = fs::temp_directory_path() / ("korva-bench-fdb-" + std::to_string(::getpid()));
    pristine = root.string() + "-pristine";
    sorted = root.string() + "-sorted";
    packed = root.string() + "-packed";
    copies = root / "cpcopy";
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
    fs::create_directories(copies);
    save(pristine);
    platform::DriveMap drives;
    drives.map('C', root.string());
    files = std::make_unique<platform::HostFileSystem>(drives);
    site = std::make_unique<radata::FileDatabaseSite>(
        radata::FileDatabaseSite{*files, board.fileBase, board.filesRa, board.systemPath + "BENCH.FIL"});
    std::FILE* list = std::fopen(board.hostPath(board.systemPath + "BENCH.FIL").c_str(), "w");
    std::fputs("1\r\n", list);
    std::fclose(list);
    (void)filedb::alphabetizeArea(*site, 1, [](std::string_view) {});
    save(sorted);
    putBack(pristine);
    radata::DescriptionWindow window(*files);
    (void)filedb::packArea(*site, 1, filedb::PackFilter::kDropMarked, window, [](std::string_view) {});
    save(packed);
    putBack(pristine);
  }
  ~BigArea() {
    std::error_code ec;
    for (const auto& p : {root, pristine, sorted, packed}) fs::remove_all(p, ec);
  }
  fs::path live(const std::string& kind) const {
    return board.hostPath(board.fileBase + kind + "\\FDB1." + kind);
  }
  void save(const fs::path& to) const {
    fs::create_directories(to);
    for (const auto& kind : kAllThree)
      fs::copy_file(live(kind), to / kind, fs::copy_options::overwrite_existing);
  }
  // Puts a saved set back in place and onto the disk, so that no write-back
  // of it runs during the timing.
  void putBack(const fs::path& from) const {
    for (const auto& kind : kAllThree)
      fs::copy_file(from / kind, live(kind), fs::copy_options::overwrite_existing);
    ::sync();
  }
  std::string liveList(const std::vector<std::string>& kinds) const {
    std::string out;
    for (const auto& kind : kinds) out += " '" + live(kind).string() + "'";
    return out;
  }
  // Removes the copies and puts whatever is still to be written onto the
  // disk, outside the timing, for a copy into new files.
  void settle() const {
    for (const auto& kind : kAllThree) fs::remove(copies / ("FDB1." + kind));
    ::sync();
  }
  void copy(const std::vector<std::string>& kinds) const {
    shell("cp" + liveList(kinds) + " '" + copies.string() + "'");
  }
  void durableCopy(const std::vector<std::string>& kinds) const {
    std::string synced;
    for (const auto& kind : kinds) synced += " '" + (copies / ("FDB1." + kind)).string() + "'";
    shell("cp" + liveList(kinds) + " '" + copies.string() + "' && sync" + synced);
  }
  void cat(const std::vector<std::string>& kinds) const { shell("cat" + liveList(kinds) + " > /dev/null"); }
};

BigArea& area() {
  static BigArea big;
  return big;
}

// A task that replaces `kinds` (every task here writes new files and
// renames them over the live ones, or over the backups): each iteration
// times the task (after `prepare`, outside the timing), cp and cp + sync of
// the same files onto the copies of the pair before (cp truncates them,
// which frees their blocks and cached pages as the task's renames free the
// replaced files'), and cp + sync into new files, in an order that
// alternates.  `sync FILE...` of the copies needs no directory sync, as a
// copy over existing names changes no directory; the tasks' own directory
// syncs are the price of replacing their files as one set.
void againstDurableCopy(
    benchmark::State& state, const std::vector<std::string>& kinds, const std::function<void()>& task,
    const std::function<void()>& prepare = [] { ::sync(); }) {
  auto& a = area();
  std::vector<double> vsCp, vsSync, vsFresh, syncTimes;
  a.copy(kinds);  // the copies the first pair replaces
  int pair = 0;
  for (auto _ : state) {
    double taskTime = 0, cpTime = 0, syncTime = 0, freshTime = 0;
    auto runTask = [&] {
      prepare();
      taskTime = bench::secondsOf(task);
    };
    auto runCopies = [&] {
      ::sync();
      cpTime = bench::secondsOf([&] { a.copy(kinds); });
      ::sync();
      syncTime = bench::secondsOf([&] { a.durableCopy(kinds); });
      a.settle();
      freshTime = bench::secondsOf([&] { a.durableCopy(kinds); });
    };
    if (pair++ % 2 == 0) {
      runTask();
      runCopies();
    } else {
      runCopies();
      runTask();
    }
    state.SetIterationTime(taskTime);
    vsCp.push_back(taskTime / cpTime);
    vsSync.push_back(taskTime / syncTime);
    vsFresh.push_back(taskTime / freshTime);
    syncTimes.push_back(syncTime);
  }
  a.settle();
  state.counters["cp_sync_ms"] = bench::median(syncTimes) * 1000;
  bench::reportRatios(state, "vs_cp", vsCp);
  bench::reportRatios(state, "vs_cp_sync", vsSync);
  bench::reportRatios(state, "vs_cp_sync_fresh", vsFresh);
}

// A task on an area it leaves as it is, against cat of the files it reads.
void againstCat(benchmark::State& state, const std::vector<std::string>& kinds,
                const std::function<void()>& task) {
  auto& a = area();
  std::vector<double> vsCat, catTimes;
  int pair = 0;
  for (auto _ : state) {
    double taskTime = 0, catTime = 0;
    if (pair++ % 2 == 0) {
      taskTime = bench::secondsOf(task);
      catTime = bench::secondsOf([&] { a.cat(kinds); });
    } else {
      catTime = bench::secondsOf([&] { a.cat(kinds); });
      taskTime = bench::secondsOf(task);
    }
    state.SetIterationTime(taskTime);
    vsCat.push_back(taskTime / catTime);
    catTimes.push_back(catTime);
  }
  state.counters["cat_ms"] = bench::median(catTimes) * 1000;
  bench::reportRatios(state, "vs_cat", vsCat);
}

const auto kQuiet = [](std::string_view) {};

void BM_Abc(benchmark::State& state) {
  auto& a = area();
  const double headerSize = static_cast<double>(fs::file_size(a.pristine / "HDR"));
  double peak = 0;
  againstDurableCopy(
      state, kHeaderAndIndex,
      [&] {
        const auto before = heapInUse.load();
        heapPeak = before;
        (void)filedb::alphabetizeArea(*a.site, 1, kQuiet);
        peak = std::max(peak, static_cast<double>(heapPeak.load() - before));
      },
      [&] { a.putBack(a.pristine); });
  state.counters["peak_heap_vs_header"] = peak / headerSize;
}
BENCHMARK(BM_Abc)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairs);

// ABC with a crew of a given size (the first argument: helpers beside the
// caller's thread) while a given number of threads of this process spin
// (the second: other work on the host), beside the same durable copy as
// BM_Abc.  Shows what the crew gains on a quiet host and what it loses on
// a busy one.
void BM_AbcCrew(benchmark::State& state) {
  auto& a = area();
  const auto helpers = static_cast<unsigned>(state.range(0));
  std::atomic<bool> stop{false};
  std::vector<std::thread> load;
  for (int i = 0; i < state.range(1); ++i)
    load.emplace_back([&stop] {
      volatile std::uint64_t spin = 0;
      while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
    });
  againstDurableCopy(
      state, kHeaderAndIndex, [&] { (void)filedb::alphabetizeArea(*a.site, 1, kQuiet, helpers); },
      [&] { a.putBack(a.pristine); });
  stop = true;
  for (auto& t : load) t.join();
}
BENCHMARK(BM_AbcCrew)
    ->ArgsProduct({{0, 1, 3, 7}, {0, 16}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kPairs);

// A pair takes about a second and a half: eleven of them, for a median
// that the other work on a shared disk moves less.
const int kReplacementPairs = bench::pairsOr(11);

// PACK and KILLHEAD replace the area's three live files, whose blocks and
// cached pages are freed within the task as well: their yardstick is the
// same copy onto the copies of the pair before.  Each task starts from the
// generated files, put back and synced outside the timing.
void packBench(benchmark::State& state, filedb::PackFilter filter) {
  auto& a = area();
  radata::DescriptionWindow window(*a.files);
  againstDurableCopy(
      state, kAllThree, [&] { (void)filedb::packArea(*a.site, 1, filter, window, kQuiet); },
      [&] { a.putBack(a.pristine); });
}
void BM_Pack(benchmark::State& state) { packBench(state, filedb::PackFilter::kDropMarked); }
void BM_KillHead(benchmark::State& state) { packBench(state, filedb::PackFilter::kDropHeaderLines); }
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kReplacementPairs);
BENCHMARK(BM_KillHead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kReplacementPairs);

void BM_Bak(benchmark::State& state) {
  auto& a = area();
  a.putBack(a.pristine);
  filedb::backupAreaFiles(*a.site, 1, kQuiet);  // the backups every timed BAK replaces
  againstDurableCopy(state, kAllThree, [&] { filedb::backupAreaFiles(*a.site, 1, kQuiet); });
}
BENCHMARK(BM_Bak)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kReplacementPairs);

void BM_Restore(benchmark::State& state) {
  auto& a = area();
  a.putBack(a.pristine);
  filedb::backupAreaFiles(*a.site, 1, kQuiet);
  againstDurableCopy(state, kAllThree, [&] { filedb::restoreAreaFiles(*a.site, 1, kQuiet); });
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kReplacementPairs);

void BM_AbcOnSortedArea(benchmark::State& state) {
  auto& a = area();
  a.putBack(a.sorted);
  againstCat(state, kHeaderAndIndex, [&] { (void)filedb::alphabetizeArea(*a.site, 1, kQuiet); });
}
BENCHMARK(BM_AbcOnSortedArea)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairs);

void BM_PackOnPackedArea(benchmark::State& state) {
  auto& a = area();
  a.putBack(a.packed);
  radata::DescriptionWindow window(*a.files);
  againstCat(state, kAllThree,
             [&] { (void)filedb::packArea(*a.site, 1, filedb::PackFilter::kDropMarked, window, kQuiet); });
}
BENCHMARK(BM_PackOnPackedArea)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairs);

}  // namespace
