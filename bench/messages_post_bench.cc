// Posting into the Hudson base: 1,000 posts into a base of 30,000 messages
// beside 1,000 posts into an empty base, in the same iteration.  A post
// appends at the end of each file and never reads a whole one, so the ratio
// (counter "ratio") stays near 1; the goal is at most 2.  For the physical
// limit of the same work, "physical_ms" times 1,000 rounds of the bare
// appends (406, 36, 256, 187 and 3 bytes) and the five fsyncs that make a
// post durable, on the same disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korva/messages/post_message.h"
#include "korva/run/run_context.h"
#include "platform/fixed_system.h"
#include "platform/host_file_system.h"
#include "platform/memory_console.h"
#include "tools/board_generator.h"

namespace {

namespace fs = std::filesystem;
using namespace korva;

constexpr int kPosts = 1000;
constexpr std::uint32_t kBigBase = 30000;

// The constructor snapshots these files and restore() writes them back. A file that posting
// changes but this list lacks would carry its growth from one iteration into the next.
const char* const kBaseFiles[] = {"MSGINFO.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"};

// A file that cannot be opened yields an empty vector, which restore() would then write out as an
// empty file.
std::vector<char> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A board whose message base can be put back as generated.
class PostingBoard {
 public:
  PostingBoard(const std::string& name, std::uint32_t messages) {
    // The name keeps the two boards of one run apart, and the process id keeps simultaneous runs
    // apart.
    root_ = fs::temp_directory_path() / ("korva-bench-post-" + name + "-" + std::to_string(::getpid()));
    fixture::BoardPlan spec;
    spec.areas = 1;
    spec.filesPerArea = 1;
    spec.createFiles = false;
    spec.recordEntries = false;
    spec.users = 50;
    spec.logLines = 10;
    spec.mailerLogLines = 10;
    spec.hudsonMessages = messages;
    spec.sharedMessageBase = true;
    board_ = fixture::generateBoard(root_, spec);
    // Taken before anything is posted, so the snapshot is the base as generated. File names are
    // appended directly to messageBase, which must therefore end in a separator.
    for (const char* f : kBaseFiles) saved_[f] = readBytes(board_.hostPath(board_.messageBase + f));
    std::ofstream(board_.hostPath(board_.systemPath + "NOTICE.TXT"), std::ios::binary)
        << "Thank you for your upload of\r\nSOMEFILE.ZIP to the board.\r\n";

    platform::DriveMap drives;
    drives.map('C', root_.string());
    files_ = std::make_unique<platform::HostFileSystem>(drives);
    platform_ = std::make_unique<platform::Platform>(
        platform::Platform{*files_, console_, clock_, random_, env_, processes_, stop_});
    ctx_ = std::make_unique<run::RunContext>(*platform_);
    ctx_->startDirectory = "C:\\";
    ctx_->raDirectory = board_.raDirectory;
    ctx_->configRa.messageBasePath.assign(board_.messageBase);
    ctx_->configRa.messageBaseShared = 1;
  }
  ~PostingBoard() {
    // With an error code, a directory that cannot be removed is ignored rather than raising a
    // filesystem exception out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Truncating first drops whatever was appended since, so each file returns to its snapshot
  // length as well as its content.
  void restore() {
    for (const auto& [name, bytes] : saved_) {
      std::ofstream out(board_.hostPath(board_.messageBase + name), std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  }

  // Seconds for kPosts rounds of the bare writes and fsyncs of a post.
  double physicalLimit() {
    // MSGINFO.BBS must stay first: the loop below treats index 0 as the file rewritten in place.
    const std::pair<const char*, std::size_t> writes[] = {{"MSGINFO.BBS", 406},
                                                          {"MSGTOIDX.BBS", 36},
                                                          {"MSGTXT.BBS", 256},
                                                          {"MSGHDR.BBS", 187},
                                                          {"MSGIDX.BBS", 3}};
    std::vector<int> fds;
    for (const auto& [name, size] : writes)
      fds.push_back(::open(board_.hostPath(board_.messageBase + name).c_str(), O_RDWR | O_CLOEXEC));
    // One buffer serves all five writes, so it must be no smaller than the largest, 406 bytes.
    const std::vector<char> bytes(512, 'x');
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPosts; ++i) {
      for (std::size_t f = 0; f < fds.size(); ++f) {
        // MSGINFO.BBS is overwritten at offset 0 in every round, while the others advance by their
        // own size: in round i = 2, MSGTXT.BBS is written at 2 * 256 = 512.
        const off_t at = f == 0 ? 0 : static_cast<off_t>(i * writes[f].second);
        if (::pwrite(fds[f], bytes.data(), writes[f].second, at) < 0) throw std::runtime_error("pwrite");
      }
      // Syncing inside the round gives 5 * 1,000 = 5,000 fsyncs. One sync after the loop would let
      // the disk merge the rounds and make the limit look far too low.
      for (int fd : fds) ::fsync(fd);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int fd : fds) ::close(fd);
    return seconds;
  }

  // Seconds for kPosts posts.
  double postAll() {
    const auto start = std::chrono::steady_clock::now();
    // The last argument cycles through 1 to 10: i = 9 gives 10 and i = 10 gives 1 again. A refused
    // post aborts the run, since a quick refusal would otherwise count as a quick post.
    for (int i = 0; i < kPosts; ++i)
      if (!messages::postMessage(*ctx_, board_.systemPath + "NOTICE.TXT", "John Doe", "Sam Sysop",
                                 "Your upload", 1 + i % 10))
        throw std::runtime_error("post refused");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  fs::path root_;
  fixture::GeneratedBoard board_;
  std::map<std::string, std::vector<char>> saved_;
  std::unique_ptr<platform::HostFileSystem> files_;
  platform::MemoryConsole console_;
  platform::FixedClock clock_{DateTime{1996, 6, 15, 12, 0, 0, 0, 6}};
  platform::FixedRandom random_;
  platform::FixedEnvironment env_;
  platform::RecordingProcessRunner processes_;
  platform::ManualStopSignal stop_;
  // Declared after the members it is built from and before ctx_, which is built from it.
  // Destruction runs in reverse, so ctx_ goes first.
  std::unique_ptr<platform::Platform> platform_;
  std::unique_ptr<run::RunContext> ctx_;
};

// Both boards are generated once, outside the loop, and rewound in each iteration.
void BM_ThousandPostsBigBaseAgainstEmptyBase(benchmark::State& state) {
  PostingBoard empty("empty", 0);
  PostingBoard big("big", kBigBase);
  double emptySeconds = 0;
  double bigSeconds = 0;
  double physicalSeconds = 0;
  for (auto _ : state) {
    empty.restore();
    physicalSeconds += empty.physicalLimit();
    // physicalLimit() has just filled the empty base with 'x' bytes, so it must be put back before
    // anything is posted to it.
    empty.restore();
    big.restore();
    const double e = empty.postAll();
    const double b = big.postAll();
    emptySeconds += e;
    bigSeconds += b;
    // Only the two posting runs count as iteration time; restoring and the physical measurement
    // stay out of it.
    state.SetIterationTime(e + b);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["emptyBase_ms"] = 1000 * emptySeconds / n;
  state.counters["base30000_ms"] = 1000 * bigSeconds / n;
  state.counters["physical_ms"] = 1000 * physicalSeconds / n;
  // A ratio of the summed times, so the iteration count cancels out: 2.0 s empty and 2.2 s big
  // give 1.1.
  state.counters["ratio"] = bigSeconds / emptySeconds;
  state.counters["overPhysical"] = emptySeconds / physicalSeconds;
}

// Manual time makes the library use the value passed to SetIterationTime. The fixed count of 2
// stops it from choosing its own number of these slow iterations.
BENCHMARK(BM_ThousandPostsBigBaseAgainstEmptyBase)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

}  // namespace
