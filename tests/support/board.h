// Board: a synthetic RemoteAccess 2.00 board generated into its own TempDir
// (see tools/board_generator.h for what it holds and
// docs/fixture-generator.md for the layout).
//
//   korva::test::Board board;                       // small default board
//   auto plan = korva::test::Board::smallPlan();    // or adjust one
//   plan.areas = 9;  plan.enabledTasks = {"PACK"};
//   korva::test::Board big(plan);
//
//   board.host("C:\\RA\\FILES.RA")   host path of a DOS path on drive C:
//   board.env()                      KORVA_DRIVE_C and RA for runProgram
//   board.generated()                what was written (areas, entries, ...)
//   board.korva({"PACK"})            runs the korva binary on the board's
//                                    configuration from the board's root
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tools/board_generator.h"

namespace korva::test {

class Board {
 public:
  // Four areas of twelve entries (two header lines each), twenty users, a
  // fixed today (15 June 1996) and seed 1.
  [[nodiscard]] static fixture::BoardPlan smallPlan();

  Board() : Board(smallPlan()) {}
  explicit Board(const fixture::BoardPlan& plan);

  [[nodiscard]] const fixture::BoardPlan& plan() const { return plan_; }
  [[nodiscard]] const fixture::GeneratedBoard& generated() const { return board_; }
  [[nodiscard]] const std::filesystem::path& hostRoot() const { return board_.hostRoot; }
  [[nodiscard]] std::filesystem::path host(std::string_view dosPath) const {
    return board_.hostPath(dosPath);
  }
  [[nodiscard]] const std::map<std::string, std::string>& env() const { return board_.env; }
  [[nodiscard]] const fixture::GeneratedArea& area(std::uint32_t n) const { return board_.areas.at(n - 1); }
  // Host paths of area n's database files ("HDR", "IDX" or "TXT").
  [[nodiscard]] std::filesystem::path fdbFile(std::string_view kind, std::uint32_t n) const;

  // Runs korva with the board's configuration and the given keywords, from
  // the board's root directory (C:\), with env() plus `extraEnv`.
  [[nodiscard]] ProgramResult korva(const std::vector<std::string>& keywords = {},
                                    const std::map<std::string, std::string>& extraEnv = {}) const;

 private:
  fixture::BoardPlan plan_;
  TempDir dir_;
  fixture::GeneratedBoard board_;
};

}  // namespace korva::test
