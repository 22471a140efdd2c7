// The console phase of the editor, before the menu bar: the command line,
// loading or creating the configuration, finding FILES.RA and making the
// working copy with area maps sized for it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/configuration.h"
#include "platform/platform.h"

namespace korva::editor {

struct EditorFiles {
  std::string typedName;        // the first argument as typed: opened, and saved to
  std::string configName;       // upper-cased and cut to 60: what the editor shows
  std::string workingCopyName;  // typedName with the last extension replaced by .$$$
  std::string raDirectory;      // where FILES.RA was found, with a backslash
  std::string startDirectory;
  std::uint32_t areaCount = 0;
  std::uint16_t newMapBytes = 0;
  bool mapsRepaired = false;  // the file ended inside its maps; the copy has them whole
  ConfigurationHeader header;
  ConfigurationRecord record;

  [[nodiscard]] std::string filesRaPath() const { return raDirectory + "FILES.RA"; }
};

// The working copy's name: the extension of the last path component (if
// any) replaced by ".$$$"; dots in directory names stay.  A name that
// already ends in .$$$ gets a second .$$$, so that the copy is another file.
[[nodiscard]] std::string workingCopyNameFor(std::string_view configPath);

// Runs the console phase.  Returns the files when the editor may start, or
// nothing after the usage text or a refusal (the program then ends with 1).
// I/O failures after the checks throw platform::DosError.
[[nodiscard]] std::optional<EditorFiles> startEditor(platform::Platform& host,
                                                     std::span<const std::string> args);

}  // namespace korva::editor
