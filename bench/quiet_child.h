// Runs a program of a benchmark's yardstick or the task itself as a child
// with its output to /dev/null, and says how it ended and how much memory
// it took at its peak.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace korva::bench {

struct ChildEnd {
  int exitCode = 0;
  double peakMiB = 0;  // the child's maximum resident set
};

// Runs `words` (the program searched in PATH) in `directory` with `env`
// added to this process's environment; aborts when it cannot be started or
// does not end by itself.
inline ChildEnd runQuietly(const std::vector<std::string>& words, const std::filesystem::path& directory,
                           const std::map<std::string, std::string>& env = {}) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  for (const auto& [k, v] : env) environment.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (auto& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) std::abort();
  return {WEXITSTATUS(status), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// As runQuietly, aborting unless the program ends with 0 or `alsoFine`.
inline ChildEnd runOrAbort(const std::vector<std::string>& words, const std::filesystem::path& directory,
                           const std::map<std::string, std::string>& env = {}, int alsoFine = 0) {
  const ChildEnd end = runQuietly(words, directory, env);
  if (end.exitCode != 0 && end.exitCode != alsoFine) std::abort();
  return end;
}

}  // namespace korva::bench
