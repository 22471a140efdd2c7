// The tasks that read RemoteAccess's log, on a log of 100,000 lines from
// 5,000 distinct callers who each upload a file, beside one read of that
// log.  Goals: MSGACT within 3 times the read; UPLOAD within 5 times the
// read plus the cost of its 5,000 posts (BM_Post5000, the same posts made
// directly).  Start-up and the end of a run (BM_StartUpOnly) come on top of
// every korva run and are taken off before the ratios are formed.
//
// BM_MsgActPaired forms MSGACT's ratios in one run: each iteration times
// MSGACT, a run of no task, one read of the log and one durable write of
// the statistics file MSGACT writes (its bytes to a new file, synced,
// renamed into place, the directory synced), in an order that alternates.
// vs_read is (MSGACT - no task) / read, the goal's figure, with the median
// of the runs of no task taken off; vs_read_write puts the durable write,
// which MSGACT must also make, beside the read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/in_process_korva.h"
#include "bench/paired_timing.h"
#include "korva/messages/post_message.h"
#include "korva/program/run.h"
#include "korva/radata/ra_log_reader.h"
#include "korva/run/korva_dat.h"
#include "korva/run/run_context.h"
#include "korva/run/text_file.h"
#include "platform/fixed_system.h"
#include "platform/host_file_system.h"
#include "platform/memory_console.h"
#include "tools/board_generator.h"

namespace {

namespace fs = std::filesystem;
using namespace korva;

constexpr int kCallers = 5000;
constexpr int kLinesPerCall = 20;
const std::string kFirstLine = "----------  Sat 15 Jun 96, RemoteAccess 2.00";

std::string callerName(int k) { return "Caller Number " + std::to_string(k); }

struct LogBoard {
  fs::path root;
  fixture::GeneratedBoard board;
  std::vector<std::uint8_t> emptyInfo = std::vector<std::uint8_t>(406, 0);

  LogBoard() {
    root = fs::temp_directory_path() / ("korva-bench-log-" + std::to_string(::getpid()));
    fixture::BoardPlan spec;
    spec.areas = 1;
    spec.filesPerArea = 2;
    spec.users = 5;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    spec.createFiles = false;
    board = fixture::generateBoard(root, spec);
    std::ofstream log(board.hostPath(board.raLog), std::ios::binary | std::ios::trunc);
    log << kFirstLine << "\r\n";
    for (int k = 0; k < kCallers; ++k) {
      const std::string node = "> 15-Jun 12:00:01 RA" + std::to_string(1 + k % 2) + " ";
      log << node << callerName(k) << " on-line at 9600 baud\r\n";
      for (int e = 0; e < kLinesPerCall - 3; ++e) {
        switch (e % 6) {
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
            log << node << "3 messages uploaded\r\n";
            break;
          default:
            log << node << "Lost carrier\r\n";
        }
      }
      log << node << "Upload [Zmodem] C:\\FILES\\UPLOADS\\UP" << k << ".ZIP\r\n";
      log << node << callerName(k) << " off-line. Time 12 min\r\n";
    }
  }
  ~LogBoard() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path host(const std::string& dos) const { return board.hostPath(dos); }

  void emptyBase() const {
    std::ofstream(host(board.messageBase + "MSGINFO.BBS"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(emptyInfo.data()),
               static_cast<std::streamsize>(emptyInfo.size()));
    for (const char* name : {"MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
      std::ofstream(host(board.messageBase + name), std::ios::binary | std::ios::trunc);
  }

  // KORVA.DAT with the log's first line stored for UPLOAD, and korva.ul
  // naming every caller: the task then checks every trigger and posts none.
  void everyoneNotified() const {
    run::KorvaDatRecord dat;
    dat.uploadNoticeFirstLine.assign(kFirstLine);
    const auto bytes = dat.encode();
    std::ofstream(root / "KORVA.DAT", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream ul(host(board.systemPath + "korva.ul"), std::ios::binary | std::ios::trunc);
    for (int k = 0; k < kCallers; ++k) ul << callerName(k) << "\r\n";
  }
  void nobodyNotified() const {
    std::error_code ec;
    fs::remove(root / "KORVA.DAT", ec);
    fs::remove(host(board.systemPath + "korva.ul"), ec);
  }

  int runKorva(const std::string& keyword) {
    return bench::runKorvaInProcess(root, board.korvaConfig, keyword).exitCode;
  }
};

LogBoard& board() {
  static LogBoard big;
  return big;
}

void BM_ReadLogOnce(benchmark::State& state) {
  const fs::path path = board().host(board().board.raLog);
  std::vector<char> block(1 << 20);
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::uint64_t lines = 0;
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
      lines += static_cast<std::uint64_t>(std::count(block.begin(), block.begin() + in.gcount(), '\n'));
    benchmark::DoNotOptimize(lines);
  }
}

// The same log read line by line through the system's text file reader
// (lines cut to 255 characters), as the tasks read it.
void BM_ReadLogByLines(benchmark::State& state) {
  platform::DriveMap drives;
  drives.map('C', board().root.string());
  platform::HostFileSystem files(drives);
  for (auto _ : state) {
    auto log = std::move(run::TextFile::openForReading(files, board().board.raLog)).orThrow("bench:step");
    std::string line;
    std::uint64_t bytes = 0;
    while (log.readLine(line)) bytes += line.size();
    log.close();
    benchmark::DoNotOptimize(bytes);
  }
}

// The message base patterns alone, on the lines held in memory.
void BM_MessageBasePatternsOnly(benchmark::State& state) {
  std::vector<std::string> lines;
  {
    platform::DriveMap drives;
    drives.map('C', board().root.string());
    platform::HostFileSystem files(drives);
    auto log = std::move(run::TextFile::openForReading(files, board().board.raLog)).orThrow("bench:step");
    std::string line;
    while (log.readLine(line)) lines.push_back(line);
  }
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const auto& l : lines)
      radata::forEachMessageBaseOccurrence(l, [&](const radata::MessageBaseYield& y) { sum += y.value; });
    benchmark::DoNotOptimize(sum);
  }
}

void BM_StartUpOnly(benchmark::State& state) {
  for (auto _ : state)
    if (board().runKorva("NOTHING") != 0) state.SkipWithError("korva failed");
}

void BM_MsgAct(benchmark::State& state) {
  const fs::path usage = board().host(board().board.systemPath + "KORVA.MSG");
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove(usage, ec);  // every line counts
    state.ResumeTiming();
    if (board().runKorva("MSGACT") != 0) state.SkipWithError("korva failed");
  }
}

std::uint64_t readLogOnce(const fs::path& path, std::vector<char>& block) {
  std::ifstream in(path, std::ios::binary);
  std::uint64_t lines = 0;
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
    lines += static_cast<std::uint64_t>(std::count(block.begin(), block.begin() + in.gcount(), '\n'));
  return lines;
}

void BM_MsgActPaired(benchmark::State& state) {
  LogBoard& b = board();
  const fs::path log = b.host(b.board.raLog);
  const fs::path usage = b.host(b.board.systemPath + "KORVA.MSG");
  const fs::path yardstickCopy = b.host(b.board.systemPath + "KORVA.YRD");
  std::vector<char> block(1 << 20);
  std::error_code ec;
  fs::remove(usage, ec);
  if (b.runKorva("MSGACT") != 0) state.SkipWithError("korva failed");
  std::vector<char> usageBytes(fs::file_size(usage));
  std::ifstream(usage, std::ios::binary)
      .read(usageBytes.data(), static_cast<std::streamsize>(usageBytes.size()));

  std::vector<double> taskMs, startUpMs, readMs, writeMs;
  int pair = 0;
  for (auto _ : state) {
    double task = 0, startUp = 0, read = 0, write = 0;
    auto runTask = [&] {
      fs::remove(usage, ec);  // every line counts
      task = bench::secondsOf([&] {
        if (b.runKorva("MSGACT") != 0) state.SkipWithError("korva failed");
      });
      startUp = bench::secondsOf([&] {
        if (b.runKorva("NOTHING") != 0) state.SkipWithError("korva failed");
      });
    };
    auto runYardstick = [&] {
      fs::remove(yardstickCopy, ec);
      read = bench::secondsOf([&] { benchmark::DoNotOptimize(readLogOnce(log, block)); });
      write = bench::writeDurably(yardstickCopy, usageBytes);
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
    readMs.push_back(read * 1000);
    writeMs.push_back(write * 1000);
  }
  fs::remove(yardstickCopy, ec);
  // A single run of no task varies as much as the task's own work, so the
  // median of all of them is taken off each MSGACT run.
  const double startUpMedian = bench::median(startUpMs);
  std::vector<double> vsRead, vsReadWrite;
  for (std::size_t i = 0; i < taskMs.size(); ++i) {
    vsRead.push_back((taskMs[i] - startUpMedian) / readMs[i]);
    vsReadWrite.push_back((taskMs[i] - startUpMedian) / (readMs[i] + writeMs[i]));
  }
  state.counters["start_up_ms"] = startUpMedian;
  state.counters["read_ms"] = bench::median(readMs);
  state.counters["write_sync_ms"] = bench::median(writeMs);
  bench::reportRatios(state, "vs_read", vsRead);
  bench::reportRatios(state, "vs_read_write", vsReadWrite);
}

void BM_UploadEveryoneNotified(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    board().everyoneNotified();
    state.ResumeTiming();
    if (board().runKorva("UPLOAD") != 0) state.SkipWithError("korva failed");
  }
}

void BM_UploadPosting5000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    board().nobodyNotified();
    board().emptyBase();
    state.ResumeTiming();
    if (board().runKorva("UPLOAD") != 0) state.SkipWithError("korva failed");
  }
}

// The same 5,000 posts, made directly into an empty base.
void BM_Post5000(benchmark::State& state) {
  LogBoard& b = board();
  platform::DriveMap drives;
  drives.map('C', b.root.string());
  platform::HostFileSystem files(drives);
  platform::MemoryConsole console;
  platform::FixedClock clock(DateTime{1996, 6, 15, 12, 0, 0, 0, 6});
  platform::FixedRandom random;
  platform::FixedEnvironment env;
  platform::RecordingProcessRunner processes;
  platform::ManualStopSignal stop;
  platform::Platform platform{files, console, clock, random, env, processes, stop};
  run::RunContext ctx(platform);
  ctx.startDirectory = "C:\\";
  ctx.raDirectory = "C:\\RA\\";
  ctx.configRa.messageBasePath.assign(b.board.messageBase);
  const std::string text = b.board.systemPath + "UPLOADS.TXT";
  for (auto _ : state) {
    state.PauseTiming();
    b.emptyBase();
    state.ResumeTiming();
    for (int k = 0; k < kCallers; ++k)
      if (!messages::postMessage(ctx, text, callerName(k), "Sam Sysop", "Uploads", 2))
        state.SkipWithError("post refused");
  }
}

BENCHMARK(BM_ReadLogOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLogByLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MessageBasePatternsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUpOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MsgAct)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MsgActPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::pairsOr(15));
BENCHMARK(BM_UploadEveryoneNotified)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Post5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UploadPosting5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
