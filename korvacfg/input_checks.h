// The checks of the editor's input lines.  Each runs only when a dialog is
// accepted, may rewrite its line's text whether it passes or not, and
// refuses with the message the error box shows.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "tui/validator.h"

namespace korva::editor {

enum class CheckKind {
  kNone,
  kExistingDirectory,  // "Path not found"; appends a backslash (none after "/"), upper-cases
  kFileName,           // always passes; upper-cases, drops one trailing backslash
  kProgramName,        // as kFileName but keeps the letter case (programs, parameters)
  kBulletinName,       // always passes; drops a trailing backslash and the extension, upper-cases
  kNotEmpty,           // "This field cannot be empty"
  kNumber64000,        // "Must be a number from 1 to 64000"
  kNumber200,          // "Must be a number from 1 to 200"
  kArchiveType,        // one of the seven type names, upper-cased
};

// Where the existing-directory check tests and whence it returns.
struct DirectoryProbe {
  platform::FileSystem& files;
  std::string startDirectory;
};

[[nodiscard]] std::unique_ptr<tui::Validator> makeCheck(CheckKind kind, DirectoryProbe* probe);

// The rewrites on their own, for the checks above and for tests.
[[nodiscard]] std::string withoutTrailingBackslash(std::string_view text);
// Drops the extension of the last path component ("C:\RA.DIR\TOPUL.ASC" ->
// "C:\RA.DIR\TOPUL"); dots in directory names stay, and "/" ends a directory
// part as "\" does.
[[nodiscard]] std::string withoutExtension(std::string_view path);
// A whole number of decimal digits from low to high; nothing else passes.
[[nodiscard]] bool isNumberInRange(std::string_view text, unsigned low, unsigned high);

}  // namespace korva::editor
