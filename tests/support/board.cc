/*
 * Builds the generated board for the tests and runs the korva binary on it.
 */
#include "support/board.h"

namespace korva::test {

fixture::BoardPlan Board::smallPlan() {
  fixture::BoardPlan plan;
  plan.areas = 4;
  plan.filesPerArea = 12;
  plan.users = 20;
  plan.logLines = 120;
  plan.mailerLogLines = 40;
  plan.seed = 1;
  plan.today = DateTime{1996, 6, 15, 12, 0, 0, 0, 6};
  return plan;
}

// dir_ is declared before board_, so the directory exists when generateBoard fills it.
Board::Board(const fixture::BoardPlan& plan)
    : plan_(plan), dir_("korva-board"), board_(fixture::generateBoard(dir_.path(), plan)) {}

std::filesystem::path Board::fdbFile(std::string_view kind, std::uint32_t n) const {
  const std::string k(kind);
  // For "HDR" and 3 the DOS path ends in HDR\FDB3.HDR.
  return host(board_.fileBase + k + "\\FDB" + std::to_string(n) + "." + k);
}

ProgramResult Board::korva(const std::vector<std::string>& keywords,
                           const std::map<std::string, std::string>& extraEnv) const {
  // The configuration path comes first, then the keywords.
  std::vector<std::string> args{board_.korvaConfig};
  args.insert(args.end(), keywords.begin(), keywords.end());
  std::map<std::string, std::string> env = board_.env;
  // Assignment lets extraEnv replace a variable of the board.
  for (const auto& [k, v] : extraEnv) env[k] = v;
  return runProgram(KORVA_BINARY_DIR "/korva", args, env, board_.hostRoot);
}

}  // namespace korva::test
