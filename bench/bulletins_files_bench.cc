// FILERPT and TOPFILE on 1,000 areas of 1,000 entries each.  Both read every
// selected header file once from start to end; the counter hdr_passes (bytes
// read from header files / their total size) shows it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "korva/program/run.h"
#include "platform/file_system_wrapper.h"
#include "support/run_host.h"
#include "tools/board_generator.h"

namespace {

struct FileBoard {
  FileBoard() {
    root = std::filesystem::temp_directory_path() / ("korva-bench-files-" + std::to_string(::getpid()));
    korva::fixture::BoardPlan spec;
    spec.areas = 1000;
    spec.filesPerArea = 1000;
    spec.users = 10;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    spec.createFiles = false;
    spec.recordEntries = false;
    board = korva::fixture::generateBoard(root, spec);
    for (const auto& e : std::filesystem::directory_iterator(board.hostPath(board.fileBase + "HDR")))
      headerBytes += e.file_size();
  }
  ~FileBoard() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
  korva::fixture::GeneratedBoard board;
  std::uint64_t headerBytes = 0;
};

FileBoard& fileBoard() {
  static FileBoard b;
  return b;
}

// Counts the bytes read from header files.
class HeaderReadCounter final : public korva::platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  korva::platform::DosResult<std::unique_ptr<korva::platform::File>> open(
      std::string_view path, korva::platform::OpenMode mode) override {
    auto opened = inner().open(path, mode);
    if (!opened || path.find("\\HDR\\") == std::string_view::npos) return opened;
    return std::unique_ptr<korva::platform::File>(
        std::make_unique<Counted>(std::move(opened.value()), bytes));
  }
  std::uint64_t bytes = 0;

 private:
  class Counted final : public korva::platform::FileWrapper {
   public:
    Counted(std::unique_ptr<korva::platform::File> inner, std::uint64_t& bytes)
        : FileWrapper(std::move(inner)), bytes_(bytes) {}
    korva::platform::DosResult<std::size_t> read(std::span<std::uint8_t> buf) override {
      auto n = FileWrapper::read(buf);
      if (n) bytes_ += *n;
      return n;
    }

   private:
    std::uint64_t& bytes_;
  };
};

void runTask(benchmark::State& state, const char* keyword) {
  auto& b = fileBoard();
  korva::test::RunHost host(b.root);
  host.environment.set("RA", "C:\\RA");
  HeaderReadCounter counter(host.files());
  for (auto _ : state) {
    auto p = host.platform(counter);
    if (korva::program::runKorva(p, {b.board.korvaConfig, keyword}) != 0) state.SkipWithError("korva failed");
  }
  state.counters["hdr_passes"] = static_cast<double>(counter.bytes) / static_cast<double>(b.headerBytes) /
                                 static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(counter.bytes));
}

void BM_FileReportThousandAreas(benchmark::State& state) { runTask(state, "FILERPT"); }
void BM_TopFilesThousandAreas(benchmark::State& state) { runTask(state, "TOPFILE"); }

}  // namespace

BENCHMARK(BM_FileReportThousandAreas)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TopFilesThousandAreas)->Unit(benchmark::kMillisecond)->Iterations(5);
