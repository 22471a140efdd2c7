// Every task leaves a korvagen board sound: korvachk finds nothing before and
// after the task runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "korva/tasks/task_table.h"
#include "support/board.h"
#include "support/run_program.h"

namespace korva::test {
namespace {

class AfterTaskTest : public ::testing::TestWithParam<std::string> {};

TEST_P(AfterTaskTest, KorvachkFindsNothing) {
  Board board;
  const auto check = [&] {
    return runProgram(KORVA_BINARY_DIR "/korvachk", {board.generated().korvaConfig}, board.env(),
                      board.hostRoot());
  };
  const ProgramResult before = check();
  ASSERT_EQ(before.exitCode, 0) << before.stdoutText;
  const ProgramResult run = board.korva({GetParam()});
  ASSERT_EQ(run.exitCode, 0) << run.stdoutText << run.stderrText;
  const ProgramResult after = check();
  EXPECT_EQ(after.exitCode, 0) << after.stdoutText;
}

// With Debian's archivers ARCLOG really archives RA.LOG and FD.LOG and
// deletes them; RemoteAccess and the mailer write them anew, so a board whose
// logs were just archived is sound.
TEST(AfterArcLogTest, ArchivedLogsAreNoFinding) {
  auto plan = Board::smallPlan();
  plan.linuxPrograms = true;
  Board board(plan);
  const ProgramResult run = board.korva({"ARCLOG"});
  ASSERT_EQ(run.exitCode, 0) << run.stdoutText << run.stderrText;
  ASSERT_FALSE(std::filesystem::exists(board.hostRoot() / "RA" / "RA.LOG")) << "ARCLOG kept RA.LOG";
  const ProgramResult after = runProgram(KORVA_BINARY_DIR "/korvachk", {board.generated().korvaConfig},
                                         board.env(), board.hostRoot());
  EXPECT_EQ(after.exitCode, 0) << after.stdoutText;
}

std::vector<std::string> everyKeyword() {
  std::vector<std::string> keywords;
  for (const tasks::TaskEntry& task : tasks::taskTable()) keywords.emplace_back(task.keyword);
  return keywords;
}

INSTANTIATE_TEST_SUITE_P(EveryTask, AfterTaskTest, ::testing::ValuesIn(everyKeyword()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace korva::test
