#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/utsname.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/fixed_system.h"
#include "platform/host_file_system.h"
#include "platform/host_system.h"
#include "platform/platform.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace korva::platform {
namespace {

TEST(HostEnvironment, NamesAreMatchedInCapitals) {
  ::setenv("KORVA_TEST_RA", "C:\\RA", 1);
  HostEnvironment env;
  EXPECT_EQ(env.get("korva_test_ra"), "C:\\RA");
  EXPECT_EQ(env.get("KORVA_TEST_RA"), "C:\\RA");
  ::unsetenv("KORVA_TEST_RA");
  EXPECT_FALSE(env.get("KORVA_TEST_RA").has_value());
}

TEST(HostEnvironment, OperatingSystemIsKernelNameAndRelease) {
  utsname names{};
  ASSERT_EQ(::uname(&names), 0);
  HostEnvironment env;
  EXPECT_EQ(env.operatingSystem(), std::string(names.sysname) + " " + names.release);
  EXPECT_GT(env.freeMemory(), 1024u * 1024u);
}

TEST(HostEnvironment, MemAvailableIsParsedFromMeminfo) {
  EXPECT_EQ(memAvailableFrom("MemTotal:  8000 kB\nMemFree:  100 kB\nMemAvailable:   2048 kB\n"),
            2048u * 1024u);
  EXPECT_FALSE(memAvailableFrom("MemTotal:  8000 kB\nMemFree:  100 kB\n").has_value());
}

TEST(HostProcessRunner, ReturnsExitCodesAndRunsInTheCurrentDirectory) {
  test::CurrentDirectoryGuard guard;
  test::TempDir tmp;
  tmp.makeDirectory("work");
  DriveMap map;
  map.map('C', tmp.path().string());
  std::filesystem::current_path(tmp.path().string());
  HostFileSystem fs(map);
  ASSERT_TRUE(fs.changeDirectory("C:\\WORK").ok());
  HostProcessRunner runner;
  auto r = runner.run("/bin/sh", {"-c", "pwd > where.txt; exit 3"});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(tmp.readFile("work/where.txt"), tmp.path().string() + "/work\n");
  // A killed program is an abnormal end: 256 and more.
  r = runner.run("/bin/sh", {"-c", "kill -9 $$"});
  EXPECT_EQ(r.exitCode, 256 + 9);
  r = runner.run(tmp.host("no-such-program"), {});
  EXPECT_FALSE(r.started);
  // Arguments reach the program unchanged, blanks and quotes included.
  r = runner.run("/bin/sh", {"-c", "test \"$1\" = 'a b\"c'", "sh", "a b\"c"});
  EXPECT_EQ(r.exitCode, 0);
}

// A program named without a directory is found in the PATH as the spawn
// would find it (the first file there that may be executed) once per
// runner; a program gone since is searched for again.
TEST(HostProcessRunner, FindsAProgramInThePathOnceAndAgainWhenItIsGone) {
  test::TempDir tmp;
  tmp.makeDirectory("a");
  tmp.makeDirectory("b");
  auto script = [&](const std::string& at, const std::string& says, bool executable) {
    const std::filesystem::path file = tmp.host(at);
    test::writeFileText(file, "#!/bin/sh\necho " + says + " >> \"$1\"\n");
    std::filesystem::permissions(
        file, executable ? std::filesystem::perms::owner_all : std::filesystem::perms::owner_read);
  };
  script("a/korva-test-prog", "not-executable", false);
  script("b/korva-test-prog", "b", true);
  const std::string saved = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", (tmp.host("a") + ":" + tmp.host("b") + ":" + saved).c_str(), 1);
  const std::string out = tmp.host("out.txt");
  HostProcessRunner runner;
  EXPECT_EQ(runner.run("korva-test-prog", {out}).exitCode, 0);
  script("a/korva-test-prog", "a", true);  // a file that may be executed now stands first
  EXPECT_EQ(runner.run("korva-test-prog", {out}).exitCode, 0);
  std::filesystem::remove(tmp.host("b/korva-test-prog"));
  EXPECT_EQ(runner.run("korva-test-prog", {out}).exitCode, 0);
  std::filesystem::remove(tmp.host("a/korva-test-prog"));
  EXPECT_FALSE(runner.run("korva-test-prog", {out}).started);
  // A relative directory in the PATH: the spawn's own search, from the
  // program's working directory.
  script("b/korva-test-prog", "relative", true);
  ::setenv("PATH", ("b:" + saved).c_str(), 1);
  ProcessRequest request;
  request.program = "korva-test-prog";
  request.args = {out};
  request.workingDirectory = tmp.path().string();
  EXPECT_EQ(HostProcessRunner().execute(request).exitCode, 0);
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(tmp.readFile("out.txt"), "b\nb\na\nrelative\n");
}

TEST(HostStopSignal, InterruptIsIgnoredAndTerminateSetsTheFlag) {
  HostStopSignal stop;
  EXPECT_FALSE(stop.stopRequested());
  ::raise(SIGINT);  // would end the test program if not ignored
  EXPECT_FALSE(stop.stopRequested());
  ::raise(SIGTERM);
  EXPECT_TRUE(stop.stopRequested());
  // Children get the default handling back: Ctrl-C still stops an archiver.
  HostProcessRunner runner;
  auto r = runner.run("/bin/sh", {"-c", "kill -INT $$; sleep 5"});
  EXPECT_EQ(r.exitCode, 256 + SIGINT);
}

// A second SIGTERM ends the process where its run stands.  Signals are the
// process's own, so each scenario runs in a death test's child: the end set
// writes `marker` through the file system it is given, and its code is the
// process's exit code.
void endWritesMarker(Platform& platform, const std::string& marker, int code) {
  platform.stop.setAtOnceEnd([marker, code](FileSystem& files) {
    auto out = files.create(marker);
    if (!out) return 1;
    const std::string text = "ended";
    (void)(*out)->write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    (void)(*out)->close();
    return code;
  });
}

void terminateTwice() {
  ::kill(::getpid(), SIGTERM);
  ::usleep(50000);
  ::kill(::getpid(), SIGTERM);
}

// The run's thread works on for ever and never asks.
[[noreturn]] void loopScenario(const std::string& marker) {
  auto host = makeHostPlatform();
  endWritesMarker(host->platform(), marker, 77);
  std::thread([] {
    ::usleep(100000);
    terminateTwice();
  }).detach();
  volatile std::uint64_t spin = 0;
  for (;;) spin = spin + 1;
}

// The run's thread waits for ever for a byte that never comes (the read is
// restarted after each signal).
[[noreturn]] void blockedReadScenario(const std::string& marker) {
  auto host = makeHostPlatform();
  endWritesMarker(host->platform(), marker, 79);
  int ends[2];
  if (::pipe(ends) != 0) std::_Exit(1);
  std::thread([] {
    ::usleep(100000);
    terminateTwice();
  }).detach();
  char byte = 0;
  for (;;) (void)!::read(ends[0], &byte, 1);
}

// The run's thread waits for an outside program that the first request
// did not reach (started after it): the second is passed on to its group.
// A program in the run's own group (the editor's shell, run()) is not
// watched by the run's thread at all: the end at once passes it on.
[[noreturn]] void childScenario(const std::string& marker, const std::string& childMarker, bool ownGroup) {
  auto host = makeHostPlatform();
  endWritesMarker(host->platform(), marker, 78);
  // Delivered before kill returns: the first request has been taken, before
  // the child starts.
  ::kill(::getpid(), SIGTERM);
  const std::string ready = childMarker + ".ready";
  std::thread([ready] {
    // The second comes once the child has set its trap and says so.
    while (!std::filesystem::exists(ready)) ::usleep(1000);
    ::kill(::getpid(), SIGTERM);
  }).detach();
  ProcessRequest request;
  request.program = "/bin/sh";
  request.args = {"-c",
                  "trap 'echo got > \"$0\"; exit 0' TERM; : > \"$0.ready\"; while :; do sleep 0.1; done",
                  childMarker};
  if (ownGroup)
    (void)host->platform().processes.execute(request);
  else
    (void)host->platform().processes.run(request.program, request.args);
  // The run's thread may see the child end first; the process ends anyway.
  for (;;) ::pause();
}

// The scenarios fork (the child shares the marker names); the test process
// has no thread of its own then.
TEST(HostStopSignal, ASecondTerminationEndsTheProcessWhereverItsRunStands) {
  GTEST_FLAG_SET(death_test_style, "fast");
  test::TempDir tmp;
  const std::string marker = tmp.host("ended");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(loopScenario(marker), ::testing::ExitedWithCode(77), "");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  EXPECT_EQ(test::readFileText(marker), "ended");
  std::filesystem::remove(marker);
  EXPECT_EXIT(blockedReadScenario(marker), ::testing::ExitedWithCode(79), "");
  EXPECT_EQ(test::readFileText(marker), "ended");
}

TEST(HostStopSignal, ASecondTerminationIsPassedOnToTheRunningProgram) {
  GTEST_FLAG_SET(death_test_style, "fast");
  test::TempDir tmp;
  const std::string marker = tmp.host("ended");
  const std::string childMarker = tmp.host("child");
  for (const bool ownGroup : {true, false}) {
    SCOPED_TRACE(ownGroup ? "own group" : "the run's group");
    std::filesystem::remove(marker);
    std::filesystem::remove(childMarker);
    std::filesystem::remove(childMarker + ".ready");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(childScenario(marker, childMarker, ownGroup), ::testing::ExitedWithCode(78), "");
    // Well before the grace time.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 4.0);
    EXPECT_EQ(test::readFileText(marker), "ended");
    EXPECT_EQ(test::readFileText(childMarker), "got\n");
  }
}

TEST(HostStopSignal, WithoutAnEndTheProcessEndsWithTheSignalsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        HostStopSignal stop;
        terminateTwice();
        for (;;) ::pause();
      },
      ::testing::ExitedWithCode(kEndedAtOnceExitCode), "");
}

// An interactive program takes SIGHUP (its terminal gone) as it takes the
// first SIGTERM: the flag, the descriptor that wakes a keyboard wait, and the
// exit code of the signal that came; the other signal then ends it at once.
// Each case in a child of its own: the handling is the process's.
int interactiveScenario(int first) {
  struct sigaction dflt {};
  dflt.sa_handler = SIG_DFL;
  ::sigaction(SIGHUP, &dflt, nullptr);
  HostStopSignal stop(nullptr, StopHandling::kInteractive);
  const int wake = stopWakeDescriptor();
  if (wake < 0) return 10;
  pollfd p{wake, POLLIN, 0};
  if (::poll(&p, 1, 0) != 0 || stop.stopRequested()) return 11;
  ::kill(::getpid(), first);
  if (!stop.stopRequested() || stop.endAtOnceRequested()) return 12;
  if (::poll(&p, 1, 0) != 1) return 13;
  if (stop.stopExitCode() != 128 + first) return 14;
  ::kill(::getpid(), first == SIGTERM ? SIGHUP : SIGTERM);
  for (;;) ::pause();
}

TEST(HostStopSignal, AnInteractiveProgramStopsOnTerminationOrHangUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int first : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(first);
    EXPECT_EXIT(std::_Exit(interactiveScenario(first)), ::testing::ExitedWithCode(kEndedAtOnceExitCode), "");
  }
  // Started to outlive its terminal (nohup), it keeps SIGHUP ignored; the
  // nightly run leaves SIGHUP alone.
  for (const StopHandling handling : {StopHandling::kInteractive, StopHandling::kBetweenSteps}) {
    EXPECT_EXIT(
        {
          struct sigaction ignore {};
          ignore.sa_handler = SIG_IGN;
          ::sigaction(SIGHUP, &ignore, nullptr);
          HostStopSignal stop(nullptr, handling);
          ::kill(::getpid(), SIGHUP);
          struct sigaction now {};
          ::sigaction(SIGHUP, nullptr, &now);
          std::_Exit(!stop.stopRequested() && now.sa_handler == SIG_IGN ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(HostStopSignal, AShortProgramEndsAtOnceOnTheFirstTermination) {
  GTEST_FLAG_SET(death_test_style, "fast");
  test::TempDir tmp;
  const std::string marker = tmp.host("ended");
  EXPECT_EXIT(
      {
        auto host = makeHostPlatform(StopHandling::kAtOnce);
        endWritesMarker(host->platform(), marker, 81);
        ::kill(::getpid(), SIGTERM);
        for (;;) ::pause();
      },
      ::testing::ExitedWithCode(81), "");
  EXPECT_EQ(test::readFileText(marker), "ended");
  EXPECT_EXIT(
      {
        HostStopSignal stop(nullptr, StopHandling::kAtOnce);
        ::kill(::getpid(), SIGTERM);
        for (;;) ::pause();
      },
      ::testing::ExitedWithCode(kEndedAtOnceExitCode), "");
}

TEST(HostPlatform, DrivesComeFromTheEnvironmentAndTheStartDirectoryFromTheProcess) {
  test::CurrentDirectoryGuard guard;
  test::TempDir tmp;
  tmp.makeDirectory("board/RA");
  ::setenv("KORVA_DRIVE_C", (tmp.host("board")).c_str(), 1);
  std::filesystem::current_path(tmp.host("board/RA"));
  auto host = makeHostPlatform();
  ::unsetenv("KORVA_DRIVE_C");
  Platform& p = host->platform();
  EXPECT_EQ(p.files.currentDirectory(), "C:\\RA");
  EXPECT_EQ(*p.files.hostPath("C:\\RA\\CONFIG.RA"), tmp.host("board/RA/CONFIG.RA"));
  EXPECT_EQ(p.environment.operatingSystem(), HostEnvironment().operatingSystem());
  DateTime now = p.clock.now();
  EXPECT_GE(now.year, 2020);
}

TEST(HostRandom, SeedGivesARepeatableSequenceWithinRange) {
  HostRandom a, b;
  a.seed(1234);
  b.seed(1234);
  std::set<std::uint32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    std::uint32_t x = a.next(999);
    EXPECT_EQ(x, b.next(999));
    EXPECT_LT(x, 999u);
    seen.insert(x);
  }
  EXPECT_GT(seen.size(), 800u);
  EXPECT_EQ(a.next(0), 0u);
}

TEST(FixedSystem, ClockAdvancesAcrossMonthAndYearEnds) {
  FixedClock clock(DateTime{1999, 12, 31, 23, 59, 30, 0, 5});
  clock.advanceSeconds(45);
  DateTime t = clock.now();
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 15);
  EXPECT_EQ(t.weekday, 6);              // a Saturday
  clock.advanceSeconds(-86400LL * 60);  // 60 days back: 2 Nov 1999
  EXPECT_EQ(clock.now().month, 11);
  EXPECT_EQ(clock.now().day, 2);
}

TEST(FixedSystem, RandomEnvironmentAndRunnerSubstitutes) {
  FixedRandom random({5, 1000, 7});
  random.seed(42);
  EXPECT_EQ(random.next(999), 5u);
  EXPECT_EQ(random.next(999), 1u);  // reduced below the range
  EXPECT_EQ(random.next(999), 7u);
  EXPECT_EQ(random.next(999), 5u);
  EXPECT_EQ(random.seeds(), std::vector<std::uint32_t>{42});

  FixedEnvironment env;
  env.set("comspec", "/bin/sh");
  EXPECT_EQ(env.get("COMSPEC"), "/bin/sh");
  env.unset("ComSpec");
  EXPECT_FALSE(env.get("COMSPEC"));

  RecordingProcessRunner runner([](const RecordingProcessRunner::Call& call) {
    return ProcessResult{call.args.empty() ? 0 : 2, true};
  });
  EXPECT_EQ(runner.run("/bin/sh", {"/c", "x.bat"}).exitCode, 2);
  ASSERT_EQ(runner.calls().size(), 1u);
  EXPECT_EQ(runner.calls()[0].args[1], "x.bat");
}

}  // namespace
}  // namespace korva::platform
