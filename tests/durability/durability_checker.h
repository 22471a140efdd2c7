// Reads back, from the system calls of one traced run (the programs and
// every process they started), the order of writes, flushes, renames and
// removals on a board, and finds where a power loss could leave a file
// neither old nor new:
//
//   R1  a file renamed into place (by one of our own programs) was flushed
//       (fsync or fdatasync on a descriptor of it) after its last write;
//   R2  before the run removes a file that was there before it, cuts one to
//       nothing for good, or (our programs) renames a file over another
//       (one that was there, or one the run made and now replaces), every
//       file the run wrote and keeps is flushed after its last write: its
//       own files and what the archivers wrote.  Files it removes again
//       (unless they hold bytes of the file removed, as a daily archive
//       does until a monthly one took it) and the exempt files (the
//       activity log) do not count;
//   R3  a directory into which the run made, linked or renamed a file it
//       keeps is synced (fsync on a descriptor opened on the directory)
//       after that, before the run ends; and before the run removes (or
//       cuts) a file that a kept file was copied or archived from, the
//       directory of that copy is synced;
//   R4  a file that was there before the run is never cut to zero (open
//       with O_TRUNC, ftruncate or truncate to 0) and then written again:
//       it is replaced whole through a file beside it and a rename.
//
// The model follows each process's descriptors (open, dup, fcntl, close,
// close-on-exec), its current directory (chdir, fchdir, shared or copied
// on clone), and each file as an inode: a descriptor and a renamed file
// keep naming the same one.  "Copied from" follows copy_file_range and
// sendfile, a write of our programs right after a read of another file,
// and for other programs (archivers) every file they read before they
// write.
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "durability/trace_parser.h"

namespace korva::durability {

struct Violation {
  std::string rule;     // "R1" .. "R4"
  std::string program;  // the program of the process whose call broke the rule
  int pid = 0;
  std::string path;    // below the board's root: the file, or for R3 the directory
  std::string detail;  // what was not done
  std::size_t line = 0;
  std::string call;  // the call that broke the rule (or, for R3 at the end, the one that made the entry)
  std::size_t occurrences = 1;  // the same rule and path broken this many times in the run
};

struct RunSetting {
  std::filesystem::path root;            // the board's root, absolute
  std::filesystem::path startDirectory;  // the first process's current directory
  // What a listing of the board showed before the run, below the root.
  std::set<std::string> existingFiles;
  std::set<std::string> existingDirectories;
  // Files below the root (patterns with * and ?) that R2 does not ask to be
  // flushed: the activity log.
  std::vector<std::string> exemptFromFlush;
  // Program names (the file name the process last executed) whose renames
  // R1 and R2 judge.
  std::set<std::string> ownPrograms{"korva", "korvachk", "korvaupg", "korvacfg"};
};

// One violation per rule and path (the first in the trace; `occurrences`
// counts them all; R3 at the end and R3 before a removal apart), in the
// order of the trace.
[[nodiscard]] std::vector<Violation> checkTrace(const std::vector<Syscall>& calls, const RunSetting& setting);

// "R2 korva[123] RA/KORVA/KORVA.DAT: <detail>\n    line 45: <call>"
[[nodiscard]] std::string describe(const Violation& v);

}  // namespace korva::durability
