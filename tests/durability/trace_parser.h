// The system calls of a trace written by `strace -f -o FILE -s 0`: one line
// per call, "PID NAME(ARGS) = RESULT ...", where a call that another
// process interrupted comes in two lines ("... <unfinished ...>" and
// "PID <... NAME resumed>..."), joined here at the line that finishes it.
// Lines that are no system call (signals, exits) are skipped.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::durability {

struct Syscall {
  std::size_t line = 0;  // line of the trace (from 1) where the call finished
  int pid = 0;
  std::string name;
  std::vector<std::string> args;  // the arguments as printed, outer blanks trimmed
  long long result = -1;
  bool ok = false;   // finished with a result of 0 or more
  std::string text;  // the whole call as one line, without the pid
};

// One finished call line (without unfinished/resumed parts); nothing for a
// line that is not one.
[[nodiscard]] std::optional<Syscall> parseCallLine(std::string_view body);

[[nodiscard]] std::vector<Syscall> parseTrace(std::istream& in);

// The bytes of a quoted string argument ("..." with C escapes and octal or
// hex escapes); nothing when the argument is not a quoted string.
[[nodiscard]] std::optional<std::string> decodeString(std::string_view arg);

// The names in a flag argument such as "O_WRONLY|O_CREAT|O_TRUNC" or
// "{flags=CLONE_VM|CLONE_FS, ...}": every upper-case word in it.
[[nodiscard]] std::vector<std::string> flagWords(std::string_view arg);
[[nodiscard]] bool hasFlag(std::string_view arg, std::string_view flag);

}  // namespace korva::durability
