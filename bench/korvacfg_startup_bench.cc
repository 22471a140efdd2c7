// The editor on a board of 1,000 file areas: start-up to the first screen
// (goal: under 50 ms), and an area selection list scrolled through all its
// items (FILES.RA is read when the list opens, not again per key).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "korvacfg/editor_app.h"
#include "korvacfg/start_up.h"
#include "platform/drive_map.h"
#include "platform/file_system_wrapper.h"
#include "platform/fixed_system.h"
#include "platform/host_file_system.h"
#include "platform/memory_console.h"
#include "support/temp_dir.h"
#include "tools/board_generator.h"
#include "tui/headless_backend.h"

namespace {

using namespace korva;

// Sits between the editor and the host file system, so just the opens that go through the platform
// are counted. The count rises before the open is tried, so a failed open counts too, and the
// match is case-sensitive.
class CountingFileSystem : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                            platform::OpenMode mode) override {
    if (path.find("FILES.RA") != std::string_view::npos) ++filesRaOpens;
    return FileSystemWrapper::open(path, mode);
  }
  long filesRaOpens = 0;
};

// One board of 1,000 areas for the whole program, removed at exit.
struct BigBoard {
  BigBoard() : dir("korvacfg-bench"), root(dir.path()) {
    fixture::BoardPlan spec;
    spec.areas = 1000;
    spec.filesPerArea = 1;
    spec.users = 5;
    spec.logLines = 10;
    spec.createFiles = false;
    spec.createDatabase = false;
    spec.recordEntries = false;
    fixture::generateBoard(root, spec);
  }
  // Declared before root, which is initialised from dir.path(); the directory has to outlive every
  // Host that maps it.
  test::TempDir dir;
  std::filesystem::path root;
};

// The board is generated on the first call, which comes from a Host constructor ahead of the timed
// loop.
BigBoard& board() {
  static BigBoard b;
  return b;
}

struct Host {
  // map() runs before any member is built, which works because it touches none of them. Members
  // are built in declaration order: fs must precede the counting wrapper around it, and platform
  // comes last because it is made from the others.
  Host() : fs(map()), counting(fs), platform{counting, console, clock, random, env, runner, stop} {
    env.set("RA", "C:\\RA");
  }
  platform::DriveMap map() {
    platform::DriveMap m;
    m.map('C', board().root.string());
    return m;
  }
  platform::HostFileSystem fs;
  CountingFileSystem counting;
  platform::MemoryConsole console;
  platform::FixedClock clock;
  platform::FixedRandom random;
  platform::FixedEnvironment env;
  platform::RecordingProcessRunner runner;
  platform::ManualStopSignal stop;
  platform::Platform platform;
};

const std::vector<std::string> kArgs = {"C:\\RA\\KORVA\\KORVA.CFG"};

void BM_FirstScreenOnThousandAreas(benchmark::State& state) {
  Host host;
  for (auto _ : state) {
    auto files = editor::startEditor(host.platform, kArgs);
    if (!files) {
      state.SkipWithError("start-up refused");
      return;
    }
    tui::HeadlessBackend backend;
    editor::EditorApp app(backend, host.platform, *files);
    app.redraw();
    // Reading a cell of the drawn screen keeps the drawing from being optimised away.
    benchmark::DoNotOptimize(backend.screen().at(2, 0));
    // The working copy is removed untimed, so each iteration starts up without one. The editor and
    // backend are destroyed after timing resumes, so their teardown is measured.
    state.PauseTiming();
    (void)host.fs.remove(files->workingCopyName);
    state.ResumeTiming();
  }
  state.counters["areas"] = 1000;
}
BENCHMARK(BM_FirstScreenOnThousandAreas)->Unit(benchmark::kMillisecond);

void BM_ScrollThousandAreaList(benchmark::State& state) {
  Host host;
  // Start-up happens once, outside the loop; each round times building the editor, queueing the
  // keys and running them.
  auto files = editor::startEditor(host.platform, kArgs);
  if (!files) {
    state.SkipWithError("start-up refused");
    return;
  }
  long opensPerRun = 0;
  for (auto _ : state) {
    tui::HeadlessBackend backend;
    editor::EditorApp app(backend, host.platform, *files);
    // The whole script is queued before run(), and Alt+X comes last to end the loop. The 1,000
    // down keys match spec.areas.
    backend.key(tui::key::alt('O')).type("1a");
    for (int i = 0; i < 1000; ++i) backend.key(tui::key::kDown);
    backend.key(tui::key::kEscape).key(tui::key::alt('X'));
    const long before = host.counting.filesRaOpens;
    app.run();  // the application loop alone: the working copy stays for the next round
    // Assigned, not summed: the counter reports the last round's opens, without those made while
    // the editor was constructed.
    opensPerRun = host.counting.filesRaOpens - before;
  }
  state.counters["FILES.RA opens per 1000 keys"] = static_cast<double>(opensPerRun);
  (void)host.fs.remove(files->workingCopyName);
}
BENCHMARK(BM_ScrollThousandAreaList)->Unit(benchmark::kMillisecond);

}  // namespace
