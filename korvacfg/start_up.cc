#include "korvacfg/start_up.h"

#include <array>

#include "common/open_failure.h"
#include "common/path_text.h"
#include "common/text.h"
#include "korvacfg/command_line.h"
#include "korvacfg/input_checks.h"
#include "platform/dos_error.h"

namespace korva::editor {

namespace {

constexpr std::uint8_t kRed = 0x04;
constexpr std::uint8_t kLightRed = 0x0C;
constexpr std::uint8_t kWhite = 0x0F;
constexpr std::uint8_t kLightGrey = 0x07;
constexpr std::size_t kNameLimit = 60;
constexpr std::size_t kCopyBlock = 512;

void line(platform::Console& console, std::string_view text) {
  console.write(text);
  console.newLine();
}

void showUsage(platform::Console& console) {
  console.clear();
  const platform::ErrorLines errors(console);
  console.setColour(kRed);
  line(console, "Error: Configuration file must be passed on command line");
  console.newLine();
  console.setColour(kWhite);
  line(console, "Usage: KORVACFG <config file>");
  line(console, "Example: KORVACFG c:\\ra\\korva\\korva.cfg");
  console.setColour(kLightGrey);
}

// Shows the question and reads one key: Y or Enter says yes.
bool askYes(platform::Console& console, std::string_view first, std::string_view question) {
  console.clear();
  line(console, first);
  console.write(question);
  const std::optional<int> key = console.readKey();
  console.newLine();
  if (!key) return false;
  const int k = *key;
  return k == 'y' || k == 'Y' || k == '\r' || k == '\n';
}

// Copies the file in blocks of 512 bytes until a block reads empty.
void copyFile(platform::FileSystem& fs, const std::string& from, const std::string& to) {
  auto source =
      fs.open(from, {platform::Access::kRead, platform::Share::kDenyNone}).orThrow("korvacfg/start_up:open");
  auto target = fs.create(to).orThrow("korvacfg/start_up:create");
  std::array<std::uint8_t, kCopyBlock> block{};
  for (;;) {
    const std::size_t got = source->read(block).orThrow("korvacfg/start_up:read");
    if (got == 0) break;
    target->writeAll(std::span<const std::uint8_t>(block.data(), got), "korvacfg/start_up:write");
  }
  target->close().orThrow("korvacfg/start_up:close");
  (void)source->close();
}

}  // namespace

std::string workingCopyNameFor(std::string_view configPath) {
  std::string copy = replaceExtension(configPath, ".$$$");
  // A configuration that itself ends in .$$$ must never be its own working
  // copy (making the copy would empty it).
  if (upperCase(copy) == upperCase(configPath)) copy += ".$$$";
  return copy;
}

std::optional<EditorFiles> startEditor(platform::Platform& host, std::span<const std::string> args) {
  platform::Console& console = host.console;
  platform::FileSystem& fs = host.files;
  EditorFiles files;
  files.startDirectory = fs.currentDirectory();
  if (args.empty()) {
    showUsage(console);
    return std::nullopt;
  }
  files.typedName = args.front();
  files.configName = upperCase(files.typedName).substr(0, kNameLimit);

  auto loaded = loadConfiguration(fs, files.typedName);
  if (!loaded && loaded.code() != platform::dos::kFileNotFound &&
      loaded.code() != platform::dos::kPathNotFound) {
    // The file is there but cannot be opened (held by another program, a
    // directory, no access): offering to create it would replace the
    // sysop's settings with the defaults.
    const platform::ErrorLines errors(console);
    console.setColour(kLightRed);
    line(console,
         "Error - Could not open " + files.configName + " - Error code " + std::to_string(loaded.code()));
    console.setColour(kLightGrey);
    line(console, openFailureText(fs, host.environment, files.typedName, loaded.code()));
    return std::nullopt;
  }
  if (!loaded && !isPlausibleFileName(files.typedName)) {
    // Nothing is created under a name that cannot be a file: a directory
    // ("C:\RA"), a word that looks like an option.
    const platform::ErrorLines errors(console);
    console.setColour(kLightRed);
    line(console, "Error - " + files.configName + " is no name for a configuration file");
    console.setColour(kLightGrey);
    line(console, openFailureText(fs, host.environment, files.typedName, loaded.code()));
    return std::nullopt;
  }
  if (!loaded) {
    if (!askYes(console, "File Not Found: " + files.configName, "Create? [Y/n] ")) return std::nullopt;
    (void)writeNewConfiguration(fs, files.typedName);
    loaded = loadConfiguration(fs, files.typedName);
    if (!loaded)
      platform::throwDosError(loaded.code(), "korvacfg/start_up:reopen", "opening", files.configName);
  }
  files.header = loaded->header;
  files.record = loaded->record;
  if (!loaded->revisionMatches()) {
    if (!askYes(console, "System level revision mismatch - Configuration is from a previous version",
                "Create new configuration? [Y/n] ")) {
      return std::nullopt;
    }
    // The old record's bytes stay where no default names them.
    files.header = writeNewConfiguration(fs, files.typedName, files.record);
  }

  // FILES.RA: in the RemoteAccess directory, else in the current one.
  files.raDirectory = withBackslash(host.environment.get("RA").value_or(""));
  if (!fs.exists(files.filesRaPath())) {
    const std::string here = withBackslash(fs.currentDirectory());
    if (!fs.exists(here + "FILES.RA")) {
      const platform::ErrorLines errors(console);
      console.setColour(kLightRed);
      line(console, "Error - Could not open FILES.RA");
      console.setColour(kLightGrey);
      const std::optional<std::string> ra = host.environment.get("RA");
      line(console, "Looked in " + bothNames(fs, files.raDirectory) +
                        (ra && !ra->empty() ? " (RA is set to " + *ra + ")" : " (RA is not set)") +
                        " and in the current directory " + bothNames(fs, here));
      return std::nullopt;
    }
    files.raDirectory = here;
  }
  {
    auto filesRa = fs.open(files.filesRaPath(), {platform::Access::kRead, platform::Share::kDenyNone})
                       .orThrow("korvacfg/start_up:files-ra-open");
    files.areaCount = static_cast<std::uint32_t>(filesRa->size().orThrow("korvacfg/start_up:files-ra-size") /
                                                 kFilesRaRecordSize);
    (void)filesRa->close();
  }

  files.workingCopyName = workingCopyNameFor(files.typedName);
  try {
    copyFile(fs, files.typedName, files.workingCopyName);
    // A file cut inside its maps, or with a map size it does not hold, gets
    // its maps rebuilt in the copy by the same resize as a changed FILES.RA:
    // what the file still holds is kept.
    files.mapsRepaired = !holdsAreaMaps(fs, files.typedName);
    files.newMapBytes = areaMapBytesFor(files.areaCount);
    if (files.mapsRepaired || files.newMapBytes != files.header.areaMapBytes) {
      adjustAreaMaps(fs, files.typedName, files.workingCopyName, files.newMapBytes);
    }
  } catch (const platform::DosError&) {
    (void)fs.remove(files.workingCopyName);
    throw;
  }
  return files;
}

}  // namespace korva::editor
