// The words of the commands that the system builds: configured texts split
// at blanks, and operands (archives, files, patterns, directories) turned
// from DOS paths into host paths.  No word is ever read by a shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::run {
struct RunContext;
}

namespace korva::external {

// The words of a configured text (program, parameters), split at blanks.
[[nodiscard]] std::vector<std::string> splitWords(std::string_view text);

// The program name of a program text: its first word in capitals.
[[nodiscard]] std::string programName(std::string_view program);

// The host path of a DOS path, or nothing when it lies on no mapped drive.
[[nodiscard]] std::optional<std::string> hostOperand(run::RunContext& ctx, std::string_view dosPath);

// The files operand of an archiver call: a name, a DOS pattern or a list of
// them separated by blanks, as the callers write it ("C:\RA\RA.LOG",
// "W\users*.bbs", "*.*").  Each item is expanded by DOS's wildcard rules
// ("*.*" is every file; platform FileSystem::expandFiles).  The program
// starts in the directory of the first item, and the files there are given
// by their bare names (so that the archive stores no directory); files
// elsewhere by their host paths.  A bare name that begins with "-" gets "./"
// in front, so that no file name can be read as an option.
struct FileOperands {
  std::string workingDirectory;      // DOS directory for the program
  std::vector<std::string> words;    // operands in order
  std::vector<std::string> missing;  // items that named no file
};
[[nodiscard]] FileOperands expandFileOperands(run::RunContext& ctx, std::string_view files);

// The host-path words of every regular file in a DOS directory, in name
// order ("*.*": long names and dot names included).
[[nodiscard]] std::vector<std::string> directoryFiles(run::RunContext& ctx, std::string_view dosDirectory);

}  // namespace korva::external
