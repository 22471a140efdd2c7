// runProgram: runs one of the project's programs (korva, korvacfg, korvaupg,
// korvagen) as a child process and captures what it did.
//
//   auto r = runProgram(KORVA_BINARY_DIR "/korva", {"C:\\RA\\KORVA\\KORVA.CFG", "PACK"},
//                       board.env(), board.hostRoot());
//   EXPECT_EQ(r.exitCode, 0) << r.stderrText;
//
// The child gets a small, predictable environment: PATH and HOME of the test
// process, LANG=C, TERM=dumb, then `env` on top (an empty value unsets the
// name).  Standard input is `stdinText` (then end of file), so programs that
// ask a question never wait.  A child that runs longer than `timeout` is
// killed; the result says so.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korva::test {

struct ProgramResult {
  int exitCode = -1;  // the exit status; -1 when the child died of a signal
  int signal = 0;     // the signal that ended it, or 0
  bool timedOut = false;
  std::string stdoutText;
  std::string stderrText;
};

[[nodiscard]] ProgramResult runProgram(const std::string& binary, const std::vector<std::string>& args,
                                       const std::map<std::string, std::string>& env = {},
                                       const std::filesystem::path& cwd = {}, std::string_view stdinText = {},
                                       std::chrono::seconds timeout = std::chrono::seconds(120));

}  // namespace korva::test
