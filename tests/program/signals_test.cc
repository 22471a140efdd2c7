// Ctrl-C never interrupts a run; SIGTERM ends it between two tasks through
// the normal end (KORVA.DAT saved, log merged).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/board_run.h"

extern char** environ;

namespace korva::test {
namespace {

struct Child {
  pid_t pid = -1;
  int wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
};

// Starts korva on the board with `count` SWITCH keywords, from the board's
// root, output thrown away.
Child startLongRun(const Board& board, int count) {
  std::vector<std::string> args{KORVA_BINARY_DIR "/korva", board.generated().korvaConfig};
  for (int i = 0; i < count; ++i) args.emplace_back("SWITCH");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string v(*e);
    if (v.rfind("KORVA_DRIVE_", 0) != 0 && v.rfind("RA=", 0) != 0 && v.rfind("COMSPEC=", 0) != 0)
      envText.push_back(v);
  }
  for (const auto& [k, v] : board.env()) envText.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string root = board.hostRoot().string();
  posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
  Child child;
  EXPECT_EQ(posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// Waits until the run's temporary log holds at least `lines` task lines.
bool waitForTaskLines(const Board& board, int lines) {
  for (int i = 0; i < 2000; ++i) {
    for (const auto& e : std::filesystem::directory_iterator(board.hostRoot())) {
      if (e.path().filename().string().rfind("logtemp.", 0) != 0) continue;
      if (countLinesWith(textLines(readFileText(e.path())), "(SWITCH)") >= lines) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

constexpr int kTasks = 4000;

TEST(Signals, TerminationEndsTheRunBetweenTasksThroughTheNormalEnd) {
  Board board;
  Child child = startLongRun(board, kTasks);
  ASSERT_TRUE(waitForTaskLines(board, 20));
  ::kill(child.pid, SIGTERM);
  EXPECT_EQ(child.wait(), 0);
  const auto log = textLines(readFileText(board.host(board.generated().korvaLog)));
  const int ran = countLinesWith(log, "(SWITCH) Error opening");
  EXPECT_GE(ran, 20);
  EXPECT_LT(ran, kTasks);
  EXPECT_TRUE(anyLineHas(log, "! Run ended early on a termination request"));
  EXPECT_TRUE(anyLineHas(log, "Down On"));
  EXPECT_EQ(readFileText(board.hostRoot() / "KORVA.DAT").size(), 1284u);
}

TEST(Signals, InterruptDoesNotStopTheRun) {
  Board board;
  Child child = startLongRun(board, 300);
  ASSERT_TRUE(waitForTaskLines(board, 5));
  ::kill(child.pid, SIGINT);
  EXPECT_EQ(child.wait(), 0);
  const auto log = textLines(readFileText(board.host(board.generated().korvaLog)));
  EXPECT_EQ(countLinesWith(log, "(SWITCH) Error opening"), 300);
  EXPECT_FALSE(anyLineHas(log, "Run ended early"));
}

}  // namespace
}  // namespace korva::test
