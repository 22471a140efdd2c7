/*
 * Runs a child process with its three standard streams on pipes and serves them from one poll
 * loop, so that a full pipe on one stream does not stall the others. The arguments and environment
 * are built before the fork. The loop ends when both output pipes have reached their end, the
 * deadline has passed or poll fails; then the child is reaped and its exit status or signal goes
 * into the result.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace korva::test {
namespace {

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ProgramResult runProgram(const std::string& binary, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::filesystem::path& cwd,
                         std::string_view stdinText, std::chrono::seconds timeout) {
  std::map<std::string, std::string> childEnv;
  for (const char* name : {"PATH", "HOME"})
    if (const char* v = std::getenv(name)) childEnv[name] = v;
  childEnv["LANG"] = "C";
  childEnv["TERM"] = "dumb";
  for (const auto& [k, v] : env) {
    if (v.empty())
      childEnv.erase(k);
    else
      childEnv[k] = v;
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : childEnv) envStrings.push_back(k + "=" + v);
  // These pointers refer into envStrings, as argv does into argStrings, so neither vector nor its
  // strings may change from here until execve.
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{binary};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  // The conversion happens before the fork because the child should do nothing that allocates
  // memory between fork and execve.
  const std::string dir = cwd.string();

  int in[2], out[2], err[2];
  // O_CLOEXEC closes the pipe ends when the new program starts, while the copies made by dup2 stay
  // open. If the child kept the write end of its own input, it would not see the end of that
  // input.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
      // Both start failures end the child with status 127 and a message on its standard error, so
      // the caller sees them as an ordinary exit.
      const char msg[] = "runProgram: cannot change to the working directory\n";
      (void)!::write(2, msg, sizeof msg - 1);
      ::_exit(127);
    }
    ::execve(binary.c_str(), argv.data(), envp.data());
    const char msg[] = "runProgram: cannot start the program\n";
    (void)!::write(2, msg, sizeof msg - 1);
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  int inFd = in[1], outFd = out[0], errFd = err[0];
  ::fcntl(inFd, F_SETFL, O_NONBLOCK);
  std::size_t inDone = 0;
  if (stdinText.empty()) closeIfOpen(inFd);

  ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  ::signal(SIGPIPE, SIG_IGN);
  char buf[65536];
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3];
    int n = 0;
    // Closed streams are left out, so n is 1 to 3 and the order of the entries varies; the results
    // are therefore matched by descriptor.
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    // A wait lasts at most one second, and the time left is worked out anew on the next turn.
    const int ready = ::poll(fds, n, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      // Any event counts, a hang-up included: the read below then returns 0 and closes that
      // stream.
      if (!fds[i].revents) continue;
      if (fds[i].fd == inFd) {
        const ssize_t w = ::write(inFd, stdinText.data() + inDone, stdinText.size() - inDone);
        if (w > 0) inDone += static_cast<std::size_t>(w);
        // Closing after the last byte gives the child its end of file. When the child has stopped
        // reading, the write fails instead of ending the test, because SIGPIPE is ignored.
        if (w < 0 || inDone == stdinText.size()) closeIfOpen(inFd);
        continue;
      }
      const ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      std::string& sink = fds[i].fd == outFd ? result.stdoutText : result.stderrText;
      if (r > 0) {
        sink.append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        if (fds[i].fd == outFd)
          closeIfOpen(outFd);
        else
          closeIfOpen(errFd);
      }
    }
  }
  closeIfOpen(inFd);
  closeIfOpen(outFd);
  closeIfOpen(errFd);
  int status = 0;
  // A child killed at the deadline is reaped here as well, so no zombie is left.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace korva::test
