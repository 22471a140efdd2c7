// DLCOUNT and FREQCOUNT on a board of 1,000 areas of 1,000 entries with
// 100,000 transfer lines, beside reading the log and every index file once.
// Goal: within 5 times that reading.  Each run starts without KORVA.DAT, so
// the whole log is read.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/in_process_korva.h"
#include "korva/program/run.h"
#include "korva/radata/file_index_record.h"
#include "platform/fixed_system.h"
#include "platform/host_file_system.h"
#include "platform/memory_console.h"
#include "tools/board_generator.h"

namespace {

namespace fs = std::filesystem;
using namespace korva;

// Compares korva's two counting tasks with a plain read of the same input. BigBoard generates the
// areas, reads the names back from the index files and then replaces both logs with transfer lines
// that use those names. The benchmarks share that board through board(). The tasks go through
// BigBoard::runKorva, which first deletes the files an earlier run may have left; the yardsticks
// read one log and all the index files through readWhole.
constexpr std::uint32_t kAreas = 1000;
constexpr std::uint32_t kEntries = 1000;
constexpr std::uint32_t kTransfers = 100000;

struct BigBoard {
  fs::path root;
  fixture::GeneratedBoard board;

  BigBoard() {
    root = fs::temp_directory_path() / ("korva-bench-dl-" + std::to_string(::getpid()));
    fixture::BoardPlan spec;
    spec.areas = kAreas;
    spec.filesPerArea = kEntries;
    spec.createFiles = false;
    spec.recordEntries = false;
    spec.users = 5;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    board = fixture::generateBoard(root, spec);
    // The transfer lines name entries that are in the areas.
    std::mt19937 rng(42);
    // These streams replace the logs that generateBoard wrote, so they must be opened after it.
    // Binary mode keeps the \r\n line ends exactly as written.
    std::ofstream ra(board.hostPath(board.raLog), std::ios::binary | std::ios::trunc);
    std::ofstream fd(board.hostPath(board.mailerLog), std::ios::binary | std::ios::trunc);
    ra << "----------  Sat 15 Jun 96, RemoteAccess 2.00\r\n";
    fd << "first line\r\nsecond line\r\n";
    // Areas count from 1, so the extra slot lets names[n] be indexed by area number; slot 0 stays
    // empty.
    std::vector<std::vector<std::string>> names(kAreas + 1);
    for (std::uint32_t n = 1; n <= kAreas; ++n) {
      std::ifstream idx(indexPath(n), std::ios::binary);
      std::vector<std::uint8_t> rec(radata::FileIndexRecord::kSize);
      while (idx.read(reinterpret_cast<char*>(rec.data()), static_cast<std::streamsize>(rec.size()))) {
        const auto r = radata::FileIndexRecord::decode(rec).value();
        // Entries with an empty name are left out, as a transfer line could not name a file by
        // them.
        if (!r.name.empty()) names[n].push_back(r.name.text());
      }
    }
    for (std::uint32_t k = 0; k < kTransfers; ++k) {
      // The generator has a fixed seed, so each run of the program draws the same numbers. The
      // remainder is 0 to 999, which gives areas 1 to 1000.
      const std::uint32_t n = 1 + rng() % kAreas;
      // Each area needs at least one named entry here, since a remainder by zero is undefined.
      const std::string& name = names[n][rng() % names[n].size()];
      ra << "+ 15-Jun 12:00:01  Download [Zmodem] C:\\FILES\\AREA" << n << "\\" << name << "\r\n";
      // Odd k writes one line and even k a pair that belongs together. For 100,000 transfers that
      // is 50,000 + 2 x 50,000 = 150,000 lines after the two opening ones, against one line per
      // transfer in the other log.
      if (k % 2)
        fd << "* 15 Jun 12:00 BinkP-SEND: " << name << ", 1234 bytes\r\n";
      else
        fd << "  FREQ from 1:2/3\r\n  Sent C:\\FILES\\AREA" << n << "\\" << name << "; 100 bytes\r\n";
    }
  }
  ~BigBoard() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path indexPath(std::uint32_t n) const {
    return board.hostPath(board.fileBase + "IDX\\FDB" + std::to_string(n) + ".IDX");
  }

  int runKorva(const std::string& keyword) {
    // A file that does not exist is no error for remove, so the first run needs no special case.
    // The removal itself falls within the timed loop.
    std::error_code ec;
    fs::remove(root / "KORVA.DAT", ec);
    fs::remove(root / "KORVA.CNT", ec);
    return bench::runKorvaInProcess(root, board.korvaConfig, keyword).exitCode;
  }
};

BigBoard& board() {
  static BigBoard big;
  return big;
}

std::uint64_t readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  std::uint64_t total = 0;
  // The last read usually comes up short and fails, yet gcount() still holds its bytes, hence the
  // second test. A file of 2.5 MiB takes two full blocks, then half a block, then a read of 0
  // bytes that ends the loop. A file that cannot be opened gives 0.
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    total += static_cast<std::uint64_t>(in.gcount());
    // Touch the lines as a reader would.
    benchmark::DoNotOptimize(std::count(block.begin(), block.begin() + in.gcount(), '\n'));
  }
  return total;
}

void readLogAndIndexes(benchmark::State& state, const std::string& log) {
  auto& b = board();
  for (auto _ : state) {
    std::uint64_t total = readWhole(b.board.hostPath(log));
    for (std::uint32_t n = 1; n <= kAreas; ++n) total += readWhole(b.indexPath(n));
    benchmark::DoNotOptimize(total);
  }
}

// The board() argument is evaluated before readLogAndIndexes starts its loop, so building the
// board is not timed here.
void BM_ReadRaLogAndEveryIndexOnce(benchmark::State& state) { readLogAndIndexes(state, board().board.raLog); }
void BM_ReadMailerLogAndEveryIndexOnce(benchmark::State& state) {
  readLogAndIndexes(state, board().board.mailerLog);
}
void BM_DlCount(benchmark::State& state) {
  for (auto _ : state)
    if (board().runKorva("DLCOUNT") != 0) state.SkipWithError("korva failed");
}
void BM_FreqCount(benchmark::State& state) {
  for (auto _ : state)
    if (board().runKorva("FREQCOUNT") != 0) state.SkipWithError("korva failed");
}
void BM_StartUpOnly(benchmark::State& state) {
  for (auto _ : state)
    if (board().runKorva("NOTHING") != 0) state.SkipWithError("korva failed");
}

// This one is registered first and so runs first in a full run. The board then already exists when
// the korva benchmarks call board() inside their timed loops; keep a yardstick ahead of them.
BENCHMARK(BM_ReadRaLogAndEveryIndexOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DlCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadMailerLogAndEveryIndexOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FreqCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUpOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
