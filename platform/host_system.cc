#include "platform/host_system.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/local_time.h"

extern char** environ;

namespace korva::platform {
namespace {

// Signals reach the whole process, so what the stop handler shares is the
// process's own.  It counts the requests, so that a child can be given one
// that arrives while it runs (and not one that came before it started),
// notes the signal of the first, makes the stop pipe (write end stopFd)
// readable at the first, and at the one that ends the process at once
// (atOnceCount) wakes the stop signal's thread through the pipe whose write
// end is wakeFd.
std::atomic<int> stopCount{0};
std::atomic<int> firstStop{0};
std::atomic<int> atOnceCount{2};
std::atomic<int> wakeFd{-1};
std::atomic<int> stopFd{-1};
std::atomic<int> stopReadFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free counters");

extern "C" void onStopRequest(int sig) {
  const int saved = errno;
  const int count = stopCount.fetch_add(1) + 1;
  const char byte = 1;
  if (count == 1) {
    firstStop.store(sig);
    const int fd = stopFd.load();
    if (fd >= 0) (void)!::write(fd, &byte, 1);
  }
  if (count == atOnceCount.load()) {
    const int fd = wakeFd.load();
    if (fd >= 0) (void)!::write(fd, &byte, 1);
  }
  errno = saved;
}

// The outside program that runs now, for an end at once to pass the SIGTERM
// on to.  Its process id is set under the lock from the start and cleared
// before it is reaped, so that an end at once never signals an id that has
// passed to another process.
struct RunningChild {
  std::mutex lock;
  pid_t pid = 0;
  bool ownGroup = false;
};

RunningChild& runningChild() {
  static RunningChild child;
  return child;
}

}  // namespace

void HostClock::pause(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

DateTime HostClock::now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  DateTime t = localDateTime(ts.tv_sec);
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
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

namespace {

bool hasEnded(pid_t pid) {
  siginfo_t info{};
  info.si_pid = 0;
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

enum class Wait { kEnded, kTimeUp, kStopRequested, kOverBound };

// Waits for the child to end, at most `seconds` (negative: no limit), or
// until the run is asked to stop (SIGTERM).  When it has ended it is a
// zombie, not yet reaped, so that its process group cannot have passed to
// another process meanwhile.
Wait waitForEnd(pid_t pid, int pidfd, int seconds, bool watchStop, int stopsBefore = 0,
                const std::function<bool()>* bound = nullptr) {
  timespec deadline{};
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += seconds < 0 ? 0 : seconds;
  for (;;) {
    if (watchStop && stopCount.load() != stopsBefore)
      return hasEnded(pid) ? Wait::kEnded : Wait::kStopRequested;
    long long sliceMs = -1;
    if (seconds >= 0) {
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      sliceMs = (deadline.tv_sec - now.tv_sec) * 1000LL + (deadline.tv_nsec - now.tv_nsec) / 1000000;
      if (sliceMs <= 0) return hasEnded(pid) ? Wait::kEnded : Wait::kTimeUp;
    }
    if (pidfd >= 0) {
      // A signal (SIGTERM's handler) ends the poll early: poll is never
      // restarted.
      pollfd p{pidfd, POLLIN, 0};
      // Waits in slices while a stop is watched for: another thread may
      // have taken the signal, and then no poll here is cut short.
      long long waitMs = sliceMs < 0 ? 1000000 : std::min<long long>(sliceMs, 1000000);
      if (watchStop) waitMs = std::min<long long>(waitMs, 100);
      if (bound != nullptr) waitMs = std::min<long long>(waitMs, ProcessRequest::kBoundCheckMs);
      int rc = ::poll(&p, 1, static_cast<int>(waitMs));
      if (rc > 0) return Wait::kEnded;
      if (rc < 0 && errno != EINTR) return Wait::kEnded;
    } else {
      if (hasEnded(pid)) return Wait::kEnded;
      ::usleep(static_cast<useconds_t>((sliceMs < 0 ? 10 : std::min<long long>(sliceMs, 10)) * 1000));
    }
    if (bound != nullptr && !(*bound)()) return hasEnded(pid) ? Wait::kEnded : Wait::kOverBound;
  }
}

void signalChild(pid_t pid, bool group, int sig) {
  if (group)
    ::kill(-pid, sig);
  else
    ::kill(pid, sig);
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

}  // namespace

std::optional<std::string> HostProcessRunner::programFile(const std::string& program) {
  std::lock_guard held(lock_);
  if (auto known = programFiles_.find(program); known != programFiles_.end()) return known->second;
  const char* path = ::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest = path;
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view directory = rest.substr(0, colon);
    if (directory.empty() || directory.front() != '/') return std::nullopt;
    std::string file = std::string(directory) + "/" + program;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) {
      programFiles_.emplace(program, file);
      return file;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

void HostProcessRunner::forgetProgramFile(const std::string& program) {
  std::lock_guard held(lock_);
  programFiles_.erase(program);
}

ProcessResult HostProcessRunner::run(const std::string& program, const std::vector<std::string>& args) {
  ProcessRequest request;
  request.program = program;
  request.args = args;
  request.standardInput.clear();
  request.ownProcessGroup = false;
  return execute(request);
}

ProcessResult HostProcessRunner::execute(const ProcessRequest& request) {
  std::vector<std::string> words;
  words.push_back(request.program);
  words.insert(words.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGQUIT, SIGXFSZ}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&setup.attributes_, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&setup.attributes_, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (request.ownProcessGroup) {
    posix_spawnattr_setpgroup(&setup.attributes_, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&setup.attributes_, flags);
  if (!request.standardInput.empty())
    posix_spawn_file_actions_addopen(&setup.actions_, 0, request.standardInput.c_str(), O_RDONLY, 0);
  if (!request.standardOutput.empty()) {
    posix_spawn_file_actions_addopen(&setup.actions_, 1, request.standardOutput.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    posix_spawn_file_actions_adddup2(&setup.actions_, 1, 2);
  }
  if (!request.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&setup.actions_, request.workingDirectory.c_str());

  ProcessResult result;
  const int stopsBefore = stopCount.load();
  pid_t pid = 0;
  const bool search = request.program.find('/') == std::string::npos;
  RunningChild& running = runningChild();
  {
    // Started and noted under the lock: an end at once that comes meanwhile
    // finds the child noted.
    std::lock_guard noting(running.lock);
    // The child takes the file size limit over from this process at its
    // start, so the limit is this process's for the moment of the start
    // only: only this thread writes files meanwhile.
    rlimit before{};
    const bool limited = request.fileSizeLimit > 0 && ::getrlimit(RLIMIT_FSIZE, &before) == 0;
    if (limited) {
      rlimit child = before;
      child.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(request.fileSizeLimit), before.rlim_max);
      (void)::setrlimit(RLIMIT_FSIZE, &child);
    }
    const std::optional<std::string> file = search ? programFile(request.program) : std::nullopt;
    int rc = -1;
    if (file) {
      rc = ::posix_spawn(&pid, file->c_str(), &setup.actions_, &setup.attributes_, argv.data(), environ);
      if (rc != 0) forgetProgramFile(request.program);  // gone since: the spawn searches again
    }
    if (rc != 0)
      rc = search ? ::posix_spawnp(&pid, request.program.c_str(), &setup.actions_, &setup.attributes_,
                                   argv.data(), environ)
                  : ::posix_spawn(&pid, request.program.c_str(), &setup.actions_, &setup.attributes_,
                                  argv.data(), environ);
    if (limited) (void)::setrlimit(RLIMIT_FSIZE, &before);
    if (rc != 0) {
      result.startError = dosCodeFromErrno(rc);
      return result;
    }
    running.pid = pid;
    running.ownGroup = request.ownProcessGroup;
  }
  result.started = true;

  // Children of a process group of their own do not get the SIGTERM that
  // asks the run to stop: it is passed on to them.
  const bool watchStop = request.ownProcessGroup;
  const bool bounded = static_cast<bool>(request.withinBounds);
  if (request.timeoutSeconds > 0 || watchStop || bounded) {
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    Wait ended = waitForEnd(pid, pidfd, request.timeoutSeconds > 0 ? request.timeoutSeconds : -1, watchStop,
                            stopsBefore, bounded ? &request.withinBounds : nullptr);
    if (ended != Wait::kEnded) {
      result.timedOut = ended == Wait::kTimeUp;
      result.overBound = ended == Wait::kOverBound;
      signalChild(pid, request.ownProcessGroup, SIGTERM);
      if (waitForEnd(pid, pidfd, ProcessRequest::kGraceSeconds, false) != Wait::kEnded)
        signalChild(pid, request.ownProcessGroup, SIGKILL);
    }
    if (pidfd >= 0) ::close(pidfd);
  }
  {
    // Waits (without reaping) for the child to end before its id is let go.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard letGo(running.lock);
    running.pid = 0;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.exitCode = 256 + result.signal;
    if (result.signal == SIGXFSZ && request.fileSizeLimit > 0) result.overBound = true;
  }
  return result;
}

HostStopSignal::HostStopSignal(FileSystem* endFiles, StopHandling handling) : endFiles_(endFiles) {
  stopCount.store(0);
  firstStop.store(0);
  atOnceCount.store(handling == StopHandling::kAtOnce ? 1 : 2);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    stopRead_ = ends[0];
    stopWrite_ = ends[1];
    stopReadFd.store(stopRead_);
    stopFd.store(stopWrite_);
  }
  if (::pipe2(ends, O_CLOEXEC) == 0) {
    wakeRead_ = ends[0];
    wakeWrite_ = ends[1];
    wakeFd.store(wakeWrite_);
    // The thread takes no signal: the handler runs on the run's thread, whose
    // waits it cuts short.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    watcher_ = std::thread([this] { watch(); });
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, nullptr);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  struct sigaction stop {};
  stop.sa_handler = onStopRequest;
  sigemptyset(&stop.sa_mask);
  // One request at a time: the handler's count and notes are never
  // interleaved by the other signal.
  sigaddset(&stop.sa_mask, SIGTERM);
  sigaddset(&stop.sa_mask, SIGHUP);
  stop.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &stop, nullptr);
  sigset_t taken;
  sigemptyset(&taken);
  sigaddset(&taken, SIGTERM);
  if (handling == StopHandling::kInteractive) {
    // A program started to outlive its terminal (nohup) keeps SIGHUP
    // ignored.
    struct sigaction before {};
    if (::sigaction(SIGHUP, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
      ::sigaction(SIGHUP, &stop, nullptr);
      sigaddset(&taken, SIGHUP);
    }
  }
  // A program started with them blocked would never see a request; one
  // that came before now is taken at once.
  ::pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
}

HostStopSignal::~HostStopSignal() {
  stopFd.store(-1);
  stopReadFd.store(-1);
  if (stopRead_ >= 0) ::close(stopRead_);
  if (stopWrite_ >= 0) ::close(stopWrite_);
  if (!watcher_.joinable()) return;
  wakeFd.store(-1);
  const char quit = 0;
  (void)!::write(wakeWrite_, &quit, 1);
  watcher_.join();
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

int HostStopSignal::stopExitCode() const {
  const int sig = firstStop.load();
  return sig > 0 ? 128 + sig : kEndedAtOnceExitCode;
}

int stopWakeDescriptor() { return stopReadFd.load(); }

bool HostStopSignal::stopRequested() const { return stopCount.load() != 0; }

bool HostStopSignal::endAtOnceRequested() const { return stopCount.load() >= atOnceCount.load(); }

void HostStopSignal::setAtOnceEnd(AtOnceEnd end) {
  std::lock_guard setting(endLock_);
  end_ = std::move(end);
}

void HostStopSignal::watch() {
  for (;;) {
    char what = 0;
    const ssize_t n = ::read(wakeRead_, &what, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || what == 0) return;
    endAtOnce();
  }
}

void HostStopSignal::endAtOnce() {
  {
    // Held to the end: the child is never reaped (nor its id let go) by the
    // run's thread after this.
    RunningChild& running = runningChild();
    running.lock.lock();
    if (running.pid > 0) {
      signalChild(running.pid, running.ownGroup, SIGTERM);
      timespec limit{};
      ::clock_gettime(CLOCK_MONOTONIC, &limit);
      limit.tv_sec += ProcessRequest::kGraceSeconds;
      for (;;) {
        if (hasEnded(running.pid)) break;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > limit.tv_sec || (now.tv_sec == limit.tv_sec && now.tv_nsec >= limit.tv_nsec)) {
          signalChild(running.pid, running.ownGroup, SIGKILL);
          break;
        }
        ::usleep(10000);
      }
    }
  }
  int code = kEndedAtOnceExitCode;
  endLock_.lock();  // held to the end: the run cannot clear the end meanwhile
  if (end_ && endFiles_ != nullptr) {
    try {
      code = end_(*endFiles_);
    } catch (...) {
      // The end's own failure does not keep the process from ending.
    }
  }
  endProcessAtOnce(code);
}

void endProcessAtOnce(int exitCode) { ::_exit(exitCode); }

}  // namespace korva::platform
