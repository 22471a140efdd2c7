// korvagen: writes a synthetic RemoteAccess 2.00 board for demos, tests and
// benchmarks.  See docs/fixture-generator.md.
#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/local_time.h"
#include "tools/board_generator.h"
#include "tools/generator_command_line.h"

namespace {

using korva::fixture::BoardRequest;
using korva::fixture::GeneratedBoard;
using korva::fixture::GeneratorCommand;

// Returns exit status 2, which main also uses when the target directory is refused; a failure
// while writing gives 1 instead.
int usageError(const std::string& message) {
  std::cerr << "korvagen: " << message << "\nTry 'korvagen --help'.\n";
  return 2;
}

// The board's files replace any of the same names, so a directory that
// already holds files (a real board, mapped as a drive) is only written
// when that is asked for.
bool mayWriteInto(const BoardRequest& request) {
  const std::string& dir = request.directory;
  // The error_code overloads report failures without throwing. A path that does not exist makes
  // both tests below false, so a new directory is allowed.
  std::error_code ec;
  // is_empty gives false on an error, so a directory that cannot be read counts as holding files.
  const bool holdsFiles = std::filesystem::is_directory(dir, ec) && !std::filesystem::is_empty(dir, ec);
  const bool notADirectory = std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec);
  if ((holdsFiles || notADirectory) && !request.replace) {
    std::cerr << "korvagen: " << dir
              << " already holds files; give a new or empty directory, or --replace to write over them\n";
    return false;
  }
  return true;
}

// What was written, and the environment and command line to run korva on it.
void showBoard(const GeneratedBoard& board, const BoardRequest& request) {
  std::uint64_t records = 0;
  for (const auto& area : board.areas) records += area.records;
  std::cout << "Board written to " << board.hostRoot.string() << ": " << board.areas.size() << " file areas, "
            << records << " file database records, " << request.plan.users << " users, "
            << board.raLogLineCount << " RA.LOG lines\n";
  if (board.hudsonMessages > 0)
    std::cout << "Hudson message base: " << board.hudsonMessages << " messages, highest number "
              << board.highMessage << "\n";
  // The single quotes keep the shell from interpreting the backslashes of DOS paths.
  for (const auto& [name, val] : board.env) std::cout << "export " << name << "='" << val << "'\n";
  if (request.plan.writeKorvaConfig) std::cout << "korva '" << board.korvaConfig << "'\n";
}

int writeBoard(const BoardRequest& request) {
  // An exception from the generator ends here as a message and exit status 1; quiet drops only the
  // report of success.
  try {
    const GeneratedBoard board = korva::fixture::generateBoard(request.directory, request.plan);
    if (!request.quiet) showBoard(board, request);
  } catch (const std::exception& e) {
    std::cerr << "korvagen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Skips the program name. The views point into argv, which outlives them.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const GeneratorCommand command =
      korva::fixture::parseGeneratorCommand(args, korva::platform::localDateTime(std::time(nullptr)));
  switch (command.action) {
    case GeneratorCommand::Action::kShowUsage:
      std::cout << korva::fixture::kGeneratorUsage;
      return 0;
    case GeneratorCommand::Action::kShowVersion:
      std::cout << korva::fixture::kGeneratorVersion;
      return 0;
    case GeneratorCommand::Action::kRefuse:
      return usageError(command.error);
    // The one action that goes on past the switch; the others have returned by then.
    case GeneratorCommand::Action::kWriteBoard:
      break;
  }
  // Must come before writeBoard, since generation replaces files of the same names.
  if (!mayWriteInto(command.request)) return 2;
  return writeBoard(command.request);
}
