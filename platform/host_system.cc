#include "platform/host_system.h"

#include <signal.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/dos_path.h"

extern char** environ;

namespace korva::platform {
namespace {

// Set by the SIGTERM handler; a signal handler can reach nothing else.
volatile sig_atomic_t stopFlag = 0;

extern "C" void onTerminate(int) { stopFlag = 1; }

}  // namespace

DateTime HostClock::now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  DateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  t.weekday = local.tm_wday;
  return t;
}

HostRandom::HostRandom() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  engine_.seed(static_cast<std::uint32_t>(ts.tv_sec ^ ts.tv_nsec ^ ::getpid()));
}

void HostRandom::seed(std::uint32_t seed) { engine_.seed(seed); }

std::uint32_t HostRandom::next(std::uint32_t range) {
  if (range == 0) return 0;
  return std::uniform_int_distribution<std::uint32_t>(0, range - 1)(engine_);
}

std::optional<std::string> HostEnvironment::get(std::string_view name) {
  std::string upper = dosUpper(name);
  const char* value = std::getenv(upper.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::uint64_t> memAvailableFrom(std::string_view meminfo) {
  std::istringstream in{std::string(meminfo)};
  std::string key;
  std::uint64_t value = 0;
  std::string unit;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    if (!(fields >> key >> value)) continue;
    if (key != "MemAvailable:") continue;
    fields >> unit;
    return unit == "kB" ? value * 1024 : value;
  }
  return std::nullopt;
}

std::uint64_t HostEnvironment::freeMemory() {
  std::ifstream in("/proc/meminfo");
  if (in) {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (auto available = memAvailableFrom(text)) return *available;
  }
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) : 0;
}

std::string HostEnvironment::operatingSystem() {
  utsname names{};
  if (::uname(&names) != 0) return "Unknown";
  return std::string(names.sysname) + " " + names.release;
}

ProcessResult HostProcessRunner::run(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGQUIT}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  ProcessResult result;
  if (rc != 0) return result;
  result.started = true;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitCode = 256 + WTERMSIG(status);
  }
  return result;
}

HostStopSignal::HostStopSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, nullptr);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  struct sigaction term {};
  term.sa_handler = onTerminate;
  sigemptyset(&term.sa_mask);
  term.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &term, nullptr);
}

bool HostStopSignal::stopRequested() const { return stopFlag != 0; }

}  // namespace korva::platform
