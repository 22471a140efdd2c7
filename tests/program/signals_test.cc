// Ctrl-C never interrupts a run; SIGTERM ends it between two tasks through
// the normal end (KORVA.DAT saved, log merged), and a second SIGTERM ends it
// at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "korva/run/end_at_once.h"
#include "platform/system.h"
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

// Starts korva on the board with the keywords, from the board's root, output
// thrown away.
Child startKorva(const Board& board, const std::vector<std::string>& keywords) {
  std::vector<std::string> args{KORVA_BINARY_DIR "/korva", board.generated().korvaConfig};
  args.insert(args.end(), keywords.begin(), keywords.end());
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

// Starts korva on the board with `count` SWITCH keywords.
Child startLongRun(const Board& board, int count) {
  return startKorva(board, std::vector<std::string>(static_cast<std::size_t>(count), "SWITCH"));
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

// True while a SIGTERM sent to the process waits to be taken.
bool terminationPending(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("ShdPnd:", 0) != 0 && line.rfind("SigPnd:", 0) != 0) continue;
    if (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGTERM - 1))) return true;
  }
  return false;
}

fixture::BoardPlan oneBigArea() {
  auto plan = Board::smallPlan();
  plan.areas = 1;
  plan.filesPerArea = 50000;
  plan.createFiles = false;
  plan.users = 2;
  plan.logLines = 4;
  plan.mailerLogLines = 4;
  return plan;
}

// The names of the files in the three directories of the file database.
std::set<std::string> databaseFiles(const Board& board) {
  std::set<std::string> names;
  for (const char* kind : {"HDR", "IDX", "TXT"})
    for (const auto& e : std::filesystem::directory_iterator(board.fdbFile(kind, 1).parent_path()))
      names.insert(std::string(kind) + "/" + e.path().filename().string());
  return names;
}

// The bytes of the area's three files.
std::string areaBytes(const Board& board) {
  return readFileText(board.fdbFile("HDR", 1)) + readFileText(board.fdbFile("IDX", 1)) +
         readFileText(board.fdbFile("TXT", 1));
}

// What is wrong with the area, or an empty text: an index record per header
// record with its name and offset, every offset inside the text.
std::string areaDamage(const Board& board) {
  const auto headers = readRecords<radata::FileHeaderRecord>(board.fdbFile("HDR", 1));
  const auto indexes = readRecords<radata::FileIndexRecord>(board.fdbFile("IDX", 1));
  const auto textSize = std::filesystem::file_size(board.fdbFile("TXT", 1));
  if (headers.size() != indexes.size()) return "index and header differ in length";
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (indexes[i].name.text() != headers[i].name.text() ||
        indexes[i].descriptionOffset != headers[i].descriptionOffset)
      return "index record " + std::to_string(i) + " does not match";
    if (headers[i].descriptionOffset >= textSize)
      return "record " + std::to_string(i) + " points past the text";
  }
  return {};
}

// The second request comes while the area is rebuilt: the run ends at once
// (it does not finish the rebuild of a 50,000-entry area first), its log is
// merged with a line saying so, and the next run's start-up recovery leaves
// the area wholly as it was or wholly rebuilt and removes the work files.
TEST(Signals, ASecondTerminationEndsARebuildAtOnceAndTheNextRunRecoversTheArea) {
  {
    const char* keyword = "PACK";
    Board board(oneBigArea());
    Board finished(oneBigArea());
    ASSERT_EQ(finished.korva({keyword}).exitCode, 0);
    const std::string before = areaBytes(board);
    const std::string after = areaBytes(finished);
    ASSERT_NE(before, after);
    const std::set<std::string> liveFiles = databaseFiles(board);

    Child child = startKorva(board, {keyword, keyword});
    const auto work = board.host(board.generated().fileBase + "HDR\\FDB1.TMP");
    bool rebuilding = false;
    for (int i = 0; i < 20000 && !rebuilding; ++i) {
      rebuilding = std::filesystem::exists(work);
      if (!rebuilding) std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    ASSERT_TRUE(rebuilding);
    const auto start = std::chrono::steady_clock::now();
    ::kill(child.pid, SIGTERM);
    // Two SIGTERMs sent together would be taken as one.
    for (int i = 0; i < 20000 && terminationPending(child.pid); ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(child.wait(), platform::kEndedAtOnceExitCode);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    // Left where it stood: the work files are still there.
    EXPECT_NE(databaseFiles(board), liveFiles);

    const auto log = textLines(readFileText(board.host(board.generated().korvaLog)));
    EXPECT_EQ(countLinesWith(log, std::string(run::kEndedAtOnceLine)), 1);
    EXPECT_TRUE(anyLineHas(log, "Down On"));
    EXPECT_EQ(countLinesWith(log, "Configuration being used"), 1);
    for (const auto& e : std::filesystem::directory_iterator(board.hostRoot()))
      EXPECT_NE(e.path().filename().string().rfind("logtemp.", 0), 0u) << e.path();

    const ProgramResult next = board.korva({"SWITCH"});
    EXPECT_EQ(next.exitCode, 0) << next.stdoutText;
    EXPECT_EQ(databaseFiles(board), liveFiles);
    EXPECT_EQ(areaDamage(board), "");
    const std::string recovered = areaBytes(board);
    EXPECT_TRUE(recovered == before || recovered == after);
    const auto nextLog = textLines(readFileText(board.host(board.generated().korvaLog)));
    EXPECT_FALSE(anyLineHas(nextLog, "interrupted run recovered"));
  }
}

}  // namespace
}  // namespace korva::test
