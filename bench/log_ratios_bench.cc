// The tasks that read RemoteAccess's log through, on a log of 1,000,000
// lines (50,000 callers of 20 lines each), each beside `cat` of the log in
// the same run, alternating: MSGACT, and UPLOAD, CARRIER and NEWUSER with
// every caller already notified (so that the figure is the log's read and
// the tests of its lines, not the posting).  Goal: within 3 times the cat.
//
// Each korva run is a whole run of the program in this process (start-up
// and end included); the cat is the program, started and waited for.
// vs_cat is the run's time over the cat's; run_ms and cat_ms are medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/in_process_korva.h"
#include "bench/paired_timing.h"
#include "korva/run/korva_dat.h"
#include "tools/board_generator.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace korva;

constexpr int kCallers = 50000;
constexpr int kLinesPerCall = 20;
const int kPairs = bench::pairsOr(5);
const std::string kFirstLine = "----------  Sat 15 Jun 96, RemoteAccess 2.00";

std::string callerName(int k) { return "Caller Number " + std::to_string(k); }

// Starts `cat FILE` with its output to /dev/null and waits for it.
void catFile(const fs::path& file) {
  std::string name = "cat";
  std::string path = file.string();
  char* argv[] = {name.data(), path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

struct MillionLineBoard {
  fs::path root;
  fixture::GeneratedBoard board;

  MillionLineBoard() {
    root = fs::temp_directory_path() / ("korva-bench-log1m-" + std::to_string(::getpid()));
    fixture::BoardPlan spec;
    spec.areas = 1;
    spec.filesPerArea = 2;
    spec.users = 5;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    spec.createFiles = false;
    board = fixture::generateBoard(root, spec);
    std::ofstream log(log_(), std::ios::binary | std::ios::trunc);
    log << kFirstLine << "\r\n";
    for (int k = 0; k < kCallers; ++k) {
      const std::string node = "> 15-Jun 12:00:01 RA" + std::to_string(1 + k % 2) + " ";
      log << node << callerName(k) << " on-line at 9600 baud\r\n";
      for (int e = 0; e < kLinesPerCall - 3; ++e) {
        switch (e % 7) {
          case 0:
            log << node << "Reading messages in area #" << 1 + (k + e) % 10 << "\r\n";
            break;
          case 1:
            log << node << "Message #" << k << " posted in area #" << 1 + e % 10 << "\r\n";
            break;
          case 2:
            log << node << "Download [Zmodem] C:\\FILES\\AREA1\\FILE" << e << ".ZIP\r\n";
            break;
          case 3:
            log << node << "**DOWNLOAD** Downloaded 12 messages in a QWK packet\r\n";
            break;
          case 4:
            log << node << (k % 3 == 0 ? "Completed new-user procedure" : "3 messages uploaded") << "\r\n";
            break;
          case 5:
            log << node << "Time limit exceeded, 0 minutes left\r\n";
            break;
          default:
            log << node << "Lost carrier\r\n";
        }
      }
      log << node << "Upload [Zmodem] C:\\FILES\\UPLOADS\\UP" << k << ".ZIP\r\n";
      log << node << callerName(k) << " off-line. Time 12 min\r\n";
    }
  }
  ~MillionLineBoard() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path log_() const { return board.hostPath(board.raLog); }
  fs::path host(const std::string& dos) const { return board.hostPath(dos); }

  // KORVA.DAT with the log's first line stored for the three notices, and
  // their users-notified files naming every caller.
  void everyoneNotified() const {
    run::KorvaDatRecord dat;
    dat.uploadNoticeFirstLine.assign(kFirstLine);
    dat.carrierNoticeFirstLine.assign(kFirstLine);
    dat.newUserNoticeFirstLine.assign(kFirstLine);
    const auto bytes = dat.encode();
    std::ofstream(root / "KORVA.DAT", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    for (const char* file : {"korva.ul", "korva.lc", "korva.nu"}) {
      std::ofstream list(host(board.systemPath + file), std::ios::binary | std::ios::trunc);
      for (int k = 0; k < kCallers; ++k) list << callerName(k) << "\r\n";
    }
  }

  int runKorva(const std::string& keyword) const {
    return bench::runKorvaInProcess(root, board.korvaConfig, keyword).exitCode;
  }
};

MillionLineBoard& board() {
  static MillionLineBoard big;
  return big;
}

void againstCat(benchmark::State& state, const std::string& keyword) {
  MillionLineBoard& b = board();
  const fs::path usage = b.host(b.board.systemPath + "KORVA.MSG");
  auto prepare = [&] {
    std::error_code ec;
    fs::remove(usage, ec);  // MSGACT counts every line
    b.everyoneNotified();
  };
  prepare();
  if (b.runKorva(keyword) != 0) state.SkipWithError("korva failed");  // marks the log as read
  std::vector<double> vsCat, runMs, catMs;
  int pair = 0;
  for (auto _ : state) {
    double task = 0, cat = 0;
    auto runTask = [&] {
      prepare();
      task = bench::secondsOf([&] {
        if (b.runKorva(keyword) != 0) state.SkipWithError("korva failed");
      });
    };
    auto runCat = [&] { cat = bench::secondsOf([&] { catFile(b.log_()); }); };
    if (pair++ % 2 == 0) {
      runTask();
      runCat();
    } else {
      runCat();
      runTask();
    }
    state.SetIterationTime(task);
    vsCat.push_back(task / cat);
    runMs.push_back(task * 1000);
    catMs.push_back(cat * 1000);
  }
  state.counters["run_ms"] = bench::median(runMs);
  state.counters["cat_ms"] = bench::median(catMs);
  bench::reportRatios(state, "vs_cat", vsCat);
}

void BM_MsgAct1M(benchmark::State& state) { againstCat(state, "MSGACT"); }
void BM_Upload1M(benchmark::State& state) { againstCat(state, "UPLOAD"); }
void BM_Carrier1M(benchmark::State& state) { againstCat(state, "CARRIER"); }
void BM_NewUser1M(benchmark::State& state) { againstCat(state, "NEWUSER"); }

BENCHMARK(BM_MsgAct1M)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairs);
BENCHMARK(BM_Upload1M)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairs);
BENCHMARK(BM_Carrier1M)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairs);
BENCHMARK(BM_NewUser1M)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairs);

}  // namespace
