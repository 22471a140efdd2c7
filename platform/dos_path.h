// Splitting and joining DOS paths ("C:\RA\FILES.RA").  Both "\" and "/"
// separate components; results use "\" only.  Pure text functions: nothing
// here touches the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::platform {

struct DosPathParts {
  std::optional<char> drive;            // upper-case letter when the path names one
  bool rooted = false;                  // components start at the root of the drive
  bool hostPath = false;                // began with "/": a host path (drive Z:)
  std::vector<std::string> components;  // "." removed; ".." kept for the resolver
};

[[nodiscard]] inline bool isDosSeparator(char c) { return c == '\\' || c == '/'; }

// Splits a path into drive, rootedness and components.
[[nodiscard]] DosPathParts splitDosPath(std::string_view path);

// dir and name joined by exactly one backslash ("C:\RA" + "X" and "C:\RA\" +
// "X" both give "C:\RA\X"; an empty dir gives the name alone; "C:" + "X" gives
// "C:X", as DOS reads a drive-relative name).
[[nodiscard]] std::string joinDosPath(std::string_view dir, std::string_view name);

// The last component ("C:\RA\FILES.RA" -> "FILES.RA"; "C:" -> "").
[[nodiscard]] std::string_view dosFileName(std::string_view path);

// Everything up to and including the last "\", "/" or ":" ("C:\RA\X" ->
// "C:\RA\"; "X" -> "").
[[nodiscard]] std::string_view dosDirectoryPart(std::string_view path);

// The path with the extension of its last component replaced (a dot in a
// directory name is left alone): ("C:\A.B\CFG" , ".NEW") -> "C:\A.B\CFG.NEW",
// ("C:\X\KORVA.CFG", ".$$$") -> "C:\X\KORVA.$$$".
[[nodiscard]] std::string withDosExtension(std::string_view path, std::string_view extension);

// True for a name that stays inside the directory it is joined to: not
// empty, not "." or "..", and without "\", "/", ":" or control characters.
// Names read from disk (header records, tickets, listings, logs) must pass
// this before they are joined to a directory.
[[nodiscard]] bool isSafeFileName(std::string_view name);

// dir joined with name when isSafeFileName(name); nothing otherwise.
[[nodiscard]] std::optional<std::string> joinFileName(std::string_view dir, std::string_view name);

// ASCII upper case, as DOS compares names.
[[nodiscard]] std::string dosUpper(std::string_view text);

}  // namespace korva::platform
