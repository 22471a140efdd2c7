// korvachk on one large area, side by side with cat(1) of the area's three
// database files, in one run: the check alternates with the yardsticks and
// reports the median ratio of the pairs with its least and greatest:
// against the cat program (vs_cat_program; goal: within 3 at every size),
// against the same reads made in this process (vs_cat), and against those
// reads plus one read of the area's directory (vs_cat_readdir), the
// physical work the check cannot avoid.  The
// area's files all lie (empty) in its directory, so the check finds
// nothing.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "korva/check/board_check.h"
#include "korva/radata/file_header_record.h"
#include "platform/host_file_system.h"
#include "tools/board_generator.h"

namespace {

namespace fs = std::filesystem;
using namespace korva;

struct CheckedArea {
  fs::path root;
  fixture::GeneratedBoard board;
  std::unique_ptr<platform::HostFileSystem> files;

  explicit CheckedArea(std::uint32_t entries) {
    root = fs::temp_directory_path() /
           ("korva-bench-check-" + std::to_string(entries) + "-" + std::to_string(::getpid()));
    fixture::BoardPlan plan;
    plan.areas = 1;
    plan.filesPerArea = entries;
    plan.createFiles = false;
    plan.recordEntries = false;
    plan.markedPercent = plan.offlinePercent = plan.missingPercent = 0;
    plan.users = 5;
    plan.logLines = 10;
    plan.mailerLogLines = 10;
    board = fixture::generateBoard(root, plan);
    const fs::path dir = board.areas[0].hostPath;
    fs::create_directories(dir);
    std::ifstream hdr(live("HDR"), std::ios::binary);
    std::vector<char> record(radata::FileHeaderRecord::kSize);
    while (hdr.read(record.data(), static_cast<std::streamsize>(record.size()))) {
      const auto r = radata::FileHeaderRecord::decode(
                         std::span(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()))
                         .value();
      if (r.name.empty()) continue;
      const int fd = ::open((dir / r.name.text()).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) std::abort();
      ::close(fd);
    }
    platform::DriveMap drives;
    drives.map('C', root.string());
    files = std::make_unique<platform::HostFileSystem>(drives);
  }
  ~CheckedArea() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path live(const std::string& kind) const {
    return board.hostPath(board.fileBase + kind + "\\FDB1." + kind);
  }
};

// One board on disk at a time: the last size asked for.
CheckedArea& areaOf(std::uint32_t entries) {
  static std::unique_ptr<CheckedArea> area;
  static std::uint32_t size = 0;
  if (!area || size != entries) {
    area.reset();
    area = std::make_unique<CheckedArea>(entries);
    size = entries;
  }
  return *area;
}

std::size_t catFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  std::vector<char> buffer(1 << 17);
  std::size_t total = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(n);
  ::close(fd);
  return total;
}

std::size_t readDirectory(const fs::path& dir) {
  std::size_t seen = 0;
  DIR* d = ::opendir(dir.c_str());
  if (!d) std::abort();
  while (dirent* e = ::readdir(d)) seen += e->d_name[0] != '.';
  ::closedir(d);
  return seen;
}

// cat(1) of the three files to /dev/null, the program started as a shell
// would start it.
void catProgram(const std::vector<fs::path>& paths) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> words{"cat"};
  for (const auto& p : paths) words.push_back(p.string());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

void BM_CheckPaired(benchmark::State& state) {
  auto& a = areaOf(static_cast<std::uint32_t>(state.range(0)));
  check::CheckOptions options;
  options.configurationPath = a.board.korvaConfig;
  options.raDirectory = a.board.raDirectory;
  options.areas = {1};
  auto check = [&] {
    const check::CheckReport report = check::checkBoard(*a.files, options);
    if (report.findings() != 0 || report.couldNotCheck()) std::abort();
  };
  auto cat = [&] {
    for (const char* kind : {"HDR", "IDX", "TXT"}) benchmark::DoNotOptimize(catFile(a.live(kind)));
  };
  const std::vector<fs::path> paths{a.live("HDR"), a.live("IDX"), a.live("TXT")};
  auto catRun = [&] { catProgram(paths); };
  auto list = [&] { benchmark::DoNotOptimize(readDirectory(a.board.areas[0].hostPath)); };
  check();  // the caches warm, as for a check run after the nightly tasks
  std::vector<double> vsCatProgram, vsCat, vsCatReaddir, catMs, checkMs;
  int pair = 0;
  for (auto _ : state) {
    double task = 0, yard = 0, listing = 0, program = 0;
    if (pair++ % 2 == 0) {
      task = bench::secondsOf(check);
      yard = bench::secondsOf(cat);
      listing = bench::secondsOf(list);
      program = bench::secondsOf(catRun);
    } else {
      program = bench::secondsOf(catRun);
      listing = bench::secondsOf(list);
      yard = bench::secondsOf(cat);
      task = bench::secondsOf(check);
    }
    state.SetIterationTime(task);
    vsCatProgram.push_back(task / program);
    vsCat.push_back(task / yard);
    vsCatReaddir.push_back(task / (yard + listing));
    catMs.push_back(yard * 1000);
    checkMs.push_back(task * 1000);
  }
  state.counters["cat_ms"] = bench::median(catMs);
  bench::reportRatios(state, "check_ms", checkMs);
  bench::reportRatios(state, "vs_cat_program", vsCatProgram);
  bench::reportRatios(state, "vs_cat", vsCat);
  bench::reportRatios(state, "vs_cat_readdir", vsCatReaddir);
}
BENCHMARK(BM_CheckPaired)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

}  // namespace
