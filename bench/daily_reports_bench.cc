// DLREPORT and ULREPORT on a large RemoteAccess log, side by side with the
// physical work they cannot avoid: one read of the log and a durable write
// of the two report files (their bytes to new files, synced, renamed into
// place, the directory synced).  Goal: within 3 times that at 1,000,000
// log lines.
//
// BM_DailyReportPaired times the task (a korva run of the keyword, less the
// median of runs of no task), the run of no task and the yardstick in one
// run, in an order that alternates, and reports the median ratio
// (vs_read_write) with its least and greatest.  The log has 100,000 lines
// by default; KORVA_BENCH_LINES sets another count (1000000 for the goal's
// size).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/in_process_korva.h"
#include "bench/paired_timing.h"
#include "tools/board_generator.h"

namespace {

namespace fs = std::filesystem;
using namespace korva;

constexpr int kLinesPerCall = 20;

long logLines() {
  const char* text = std::getenv("KORVA_BENCH_LINES");
  const long lines = text ? std::atol(text) : 100000;
  return std::max(lines, long{kLinesPerCall});
}

// A log of calls of 20 lines each: the caller comes on line, makes eight
// downloads and two uploads among lines of other kinds, and goes off line.
struct ReportBoard {
  fs::path root;
  fixture::GeneratedBoard board;
  std::uint64_t lines = 0;

  ReportBoard() {
    root = fs::temp_directory_path() / ("korva-bench-daily-" + std::to_string(::getpid()));
    fixture::BoardPlan spec;
    spec.areas = 1;
    spec.filesPerArea = 2;
    spec.users = 5;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    spec.createFiles = false;
    board = fixture::generateBoard(root, spec);
    std::ofstream log(board.hostPath(board.raLog), std::ios::binary | std::ios::trunc);
    log << "----------  Sat 15 Jun 96, RemoteAccess 2.00\r\n";
    const long calls = logLines() / kLinesPerCall;
    for (long k = 0; k < calls; ++k) {
      const std::string node = "> 15-Jun 12:00:01 RA" + std::to_string(1 + k % 2) + " ";
      log << node << "Caller Number " << k << " on-line at 9600 baud\r\n";
      for (int e = 0; e < kLinesPerCall - 2; ++e) {
        if (e % 2 == 0 && e < 16) {
          log << node << "Download [" << (e % 4 ? "Zmodem" : "Ymodem-G Batch Transfer") << "] C:\\FILES\\AREA"
              << 1 + e % 7 << "\\FILE" << k % 977 << "_" << e << ".ZIP\r\n";
        } else if (e == 3 || e == 9) {
          log << node << "Upload [Zmodem] C:\\FILES\\UPLOADS\\UP" << k << "_" << e << ".ZIP\r\n";
        } else if (e % 3 == 0) {
          log << node << "Reading messages in area #" << 1 + (k + e) % 10 << "\r\n";
        } else {
          log << node << "Message #" << k << " posted in area #" << 1 + e % 10 << "\r\n";
        }
      }
      log << node << "Caller Number " << k << " off-line. Time 12 min\r\n";
    }
    lines = 1 + static_cast<std::uint64_t>(calls) * kLinesPerCall;
  }
  ~ReportBoard() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path host(const std::string& dos) const { return board.hostPath(dos); }
  int runKorva(const std::string& keyword) const {
    return bench::runKorvaInProcess(root, board.korvaConfig, keyword).exitCode;
  }
};

ReportBoard& reportBoard() {
  static ReportBoard b;
  return b;
}

std::vector<char> wholeFile(const fs::path& path) {
  std::vector<char> bytes(fs::file_size(path));
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::uint64_t readOnce(const fs::path& path, std::vector<char>& block) {
  std::ifstream in(path, std::ios::binary);
  std::uint64_t lines = 0;
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
    lines += static_cast<std::uint64_t>(std::count(block.begin(), block.begin() + in.gcount(), '\n'));
  return lines;
}

void BM_DailyReportPaired(benchmark::State& state, const std::string& keyword, const std::string& base) {
  ReportBoard& b = reportBoard();
  const fs::path log = b.host(b.board.raLog);
  const fs::path plain = b.host(b.board.bulletinDirectory + base + ".asc");
  const fs::path colour = b.host(b.board.bulletinDirectory + base + ".ans");
  if (b.runKorva(keyword) != 0) state.SkipWithError("korva failed");
  const std::vector<char> plainBytes = wholeFile(plain);
  const std::vector<char> colourBytes = wholeFile(colour);
  const fs::path plainCopy = b.host(b.board.bulletinDirectory + "YARDSTCK.ASC");
  const fs::path colourCopy = b.host(b.board.bulletinDirectory + "YARDSTCK.ANS");
  std::vector<char> block(1 << 20);
  std::vector<double> taskMs, startUpMs, yardstickMs;
  int pair = 0;
  for (auto _ : state) {
    double task = 0, startUp = 0, yardstick = 0;
    auto runTask = [&] {
      task = bench::secondsOf([&] {
        if (b.runKorva(keyword) != 0) state.SkipWithError("korva failed");
      });
      startUp = bench::secondsOf([&] {
        if (b.runKorva("NOTHING") != 0) state.SkipWithError("korva failed");
      });
    };
    auto runYardstick = [&] {
      yardstick = bench::secondsOf([&] {
        benchmark::DoNotOptimize(readOnce(log, block));
        bench::writeDurably(plainCopy, plainBytes);
        bench::writeDurably(colourCopy, colourBytes);
      });
    };
    if (pair++ % 2 == 0) {
      runTask();
      runYardstick();
    } else {
      runYardstick();
      runTask();
    }
    state.SetIterationTime(task - startUp);
    taskMs.push_back(task * 1000);
    startUpMs.push_back(startUp * 1000);
    yardstickMs.push_back(yardstick * 1000);
  }
  std::error_code ec;
  fs::remove(plainCopy, ec);
  fs::remove(colourCopy, ec);
  const double startUpMedian = bench::median(startUpMs);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < taskMs.size(); ++i)
    ratios.push_back((taskMs[i] - startUpMedian) / yardstickMs[i]);
  state.counters["log_lines"] = static_cast<double>(b.lines);
  state.counters["start_up_ms"] = startUpMedian;
  state.counters["read_write_sync_ms"] = bench::median(yardstickMs);
  bench::reportRatios(state, "vs_read_write", ratios);
}

BENCHMARK_CAPTURE(BM_DailyReportPaired, DLREPORT, std::string("DLREPORT"), std::string("DAILYDL"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_DailyReportPaired, ULREPORT, std::string("ULREPORT"), std::string("DAILYUL"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
