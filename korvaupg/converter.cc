/*
 * Turns a layout 2.00 configuration into a 2.10 file beside it and reports each step on the
 * console. runConverter sorts the words into options and paths and hands a single path to convert,
 * which examines the input, builds the new record in memory and writes it through a temporary.
 * Expected problems come back as exit codes from usageError and refusal, while a failed file
 * operation travels up as a DosError to the catch in runConverter. Writing must come last, after
 * the old path is known to differ from both names that will be written.
 */
#include "korvaupg/converter.h"

#include <array>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "common/open_failure.h"
#include "common/text.h"
#include "common/whole_file.h"
#include "korvaupg/old_configuration.h"
#include "platform/dos_error.h"
#include "platform/runtime_error.h"

namespace korva::upgrade {
namespace {

using platform::Access;
using platform::Console;
using platform::FileSystem;
using platform::OpenMode;
using platform::Share;

constexpr std::string_view kVersion = "2.10";
constexpr char kSquare = '\xFE';  // a small square in code page 437

void line(Console& console, std::string_view text) {
  console.write(text);
  console.newLine();
}

// The green set here stays in force on return, so what follows chooses its own colour before
// writing.
void showBanner(Console& console) {
  console.setColour(colour::kGreen);
  line(console, "KORVA Conversion Utility * KORVA 2.00 ----> KORVA 2.10");
  line(console, "Converts a configuration file of layout 2.00 into layout 2.10");
  line(console, "Part of the KORVA maintenance tool set for RemoteAccess 2.00");
  console.newLine();
}

void showUsageLines(Console& console) {
  console.setColour(colour::kWhite);
  line(console, "Usage: KORVAUPG <config file>");
  line(console, "Example: KORVAUPG c:\\ra\\korva\\korva.sys");
}

// `errors` keeps the console in error output until the return, so the usage lines go there too.
// The exit code is returned so that a caller can end with this call.
int usageError(Console& console, std::string_view problem = {}) {
  const platform::ErrorLines errors(console);
  console.setColour(colour::kLightRed);
  line(console, "Error: Configuration file must be passed on command line");
  if (!problem.empty()) {
    console.setColour(colour::kLightGrey);
    line(console, problem);
  }
  console.newLine();
  showUsageLines(console);
  console.setColour(colour::kLightGrey);
  return kUsageError;
}

int refusal(Console& console, std::string_view message) {
  const platform::ErrorLines errors(console);
  // A refusal can come while a progress line is still open, since startStep ends no line. Columns
  // count from 1, so another column means there is text to close off before the blank line.
  if (console.cursorColumn() != 1) console.newLine();
  console.newLine();
  console.setColour(colour::kLightRed);
  line(console, message);
  console.setColour(colour::kLightGrey);
  return kRefused;
}

// A file of the current layout: revision 1 in its header and exactly the
// record and the 26 area maps its header sizes.
bool isCurrentLayout(FileSystem& fs, std::string_view path) {
  // Failures in this function just answer no: convert then goes on to read the file as the old
  // layout, and a lasting failure is reported there.
  auto entry = fs.stat(path);
  if (!entry) return false;
  auto file = fs.open(path, OpenMode{Access::kRead, Share::kDenyNone});
  if (!file.ok()) return false;
  std::array<std::uint8_t, kConfigurationHeaderSize> bytes{};
  auto got = (*file)->read(bytes);
  (void)(*file)->close();
  // A file shorter than the header would leave zeros in `bytes`, so it is turned away before
  // decoding.
  if (!got.ok() || *got != bytes.size()) return false;
  const ConfigurationHeader header = decodeConfigurationHeader(bytes);
  // With one byte per map the size must be 7254, which is what this converter writes, so a second
  // run on its own output finds nothing to convert. An old record of 7347 bytes cannot match: 7347
  // less the map offset 7228 is 119, no multiple of 26.
  return header.revision == kConfigurationRevision &&
         entry->size == kAreaMapsOffset + kAreaMapCount * std::uint64_t{header.areaMapBytes};
}

// Leaves the line open after the dots, for "Done" or a refusal to follow.
void startStep(Console& console, std::string_view verb, std::string_view path) {
  console.setColour(colour::kWhite);
  console.write(std::string(1, kSquare));
  console.setColour(colour::kLightGrey);
  console.write(std::string(" ") + std::string(verb) + " " + upperCase(path) + "... ");
}

// Whether two DOS paths name the same host file (the host looks names up
// without regard to case, so "KORVA.NEW" and "korva.new" may be one file).
bool sameFile(FileSystem& fs, std::string_view a, std::string_view b) {
  // A path that cannot be mapped to a host name counts as different.
  auto hostA = fs.hostPath(a);
  auto hostB = fs.hostPath(b);
  return hostA.ok() && hostB.ok() && *hostA == *hostB;
}

std::array<std::uint8_t, kOldConfigurationSize> readOldRecord(FileSystem& fs, std::string_view path) {
  auto file = fs.open(path, OpenMode{Access::kReadWrite, Share::kDenyNone});
  if (!file.ok() && file.code() == platform::dos::kAccessDenied) {
    // A file the user may only read is still converted: it is never written.
    file = fs.open(path, OpenMode{Access::kRead, Share::kDenyNone});
  }
  // Access denied on the second open, or another error on the first, is thrown from here with its
  // DOS code.
  auto opened = std::move(file).orThrow("korvaupg/converter:read-open");
  std::array<std::uint8_t, kOldConfigurationSize> bytes{};
  // Takes the first 7347 bytes: a shorter file throws, and what a longer one holds beyond them is
  // ignored.
  opened->readExact(bytes, "korvaupg/converter:read-read-exact");
  opened->close().orThrow("korvaupg/converter:read-close");
  return bytes;
}

int convert(FileSystem& fs, Console& console, platform::Environment* env, const std::string& oldPath,
            platform::StopSignal* stop) {
  startStep(console, "Reading", oldPath);
  // `entry` stays in scope for the whole chain; the later branches may use its size because this
  // one returns when there is no entry.
  if (auto entry = fs.stat(oldPath); !entry || (entry->attributes & platform::attr::kDirectory)) {
    // stat succeeds on a directory and so gives no error code; access denied is used for it.
    const int code = entry ? platform::dos::kAccessDenied : entry.code();
    return refusal(console, "Error: cannot read " +
                                (env ? openFailureText(fs, *env, oldPath, code) : bothNames(fs, oldPath)));
  } else if (isCurrentLayout(fs, oldPath)) {
    line(console, "Done");
    console.newLine();
    line(console, upperCase(oldPath) + " is already in the current layout (2.10): nothing to convert");
    return kConverted;
  } else if (entry->size < kOldConfigurationSize) {
    // Said before the run-time error that the short read ends the run with.
    const platform::ErrorLines errors(console);
    console.newLine();
    line(console, bothNames(fs, oldPath) + ": " + std::to_string(entry->size) +
                      " bytes, too short for a configuration of layout 2.00 (" +
                      std::to_string(kOldConfigurationSize) + " bytes)");
  }
  // The fixed-size array selects the convertOldRecord overload that returns a record rather than
  // an optional.
  const auto old = readOldRecord(fs, oldPath);
  const ConfigurationRecord record = convertOldRecord(old);
  line(console, "Done");

  const std::string newPath = convertedFileName(oldPath);
  // The new file is written under a temporary name beside it and renamed
  // into place, so that a failed write leaves neither a partial file nor a
  // damaged earlier one of that name.
  const std::string temporary = temporaryNameFor(newPath, ".$NW");
  // An input named KORVA.NEW, for example, would be converted to KORVA.NEW and is refused here.
  if (sameFile(fs, oldPath, newPath) || sameFile(fs, oldPath, temporary)) {
    // Writing would replace the only copy of the old configuration.
    return refusal(console, "Error: " + upperCase(oldPath) +
                                " already has the name of the converted file; rename it first");
  }
  startStep(console, "Writing", newPath);
  if (stop != nullptr) {
    // Set only now: the temporary is known to be no name of the old file.
    stop->setAtOnceEnd([temporary](FileSystem& endFiles) {
      (void)endFiles.remove(temporary);
      // The result of the removal is ignored, so the exit code is the same whether or not the
      // temporary existed yet.
      return platform::kEndedAtOnceExitCode;
    });
  }
  // The suffix must stay the one given to temporaryNameFor above, or the stop handler would remove
  // a different name.
  writeFileWhole(fs, newPath, convertedFile(record), ".$NW", "korvaupg/converter:write");
  // Once the rename is done there is no temporary left to remove, so the handler is withdrawn.
  if (stop != nullptr) stop->setAtOnceEnd({});
  line(console, "Done");
  console.newLine();
  // convertOldRecord leaves the tasks switched off and the archivers at their defaults, which the
  // user has to set again.
  line(console, "!!! Run KORVACFG to fix some fields that could not be converted !!!");
  return kConverted;
}

}  // namespace

std::string convertedFileName(std::string_view oldPath) { return replaceExtension(oldPath, ".NEW"); }

int runConverter(FileSystem& fs, Console& console, std::span<const std::string> args,
                 platform::StopSignal* stop, platform::Environment* env) {
  bool help = false;
  bool version = false;
  std::string unknown;
  std::vector<std::string> paths;
  // The words are sorted before anything is acted on, so their order does not matter.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version" || arg == "-V") {
      version = true;
    } else if (arg.rfind("--", 0) == 0) {
      // Keeps the first unknown option for the message. A word with a single dash other than -h
      // and -V is taken as a path.
      if (unknown.empty()) unknown = arg;
    } else {
      paths.push_back(arg);
    }
  }
  // Printed without clearing the screen or showing the banner. Beside --help or an unknown option,
  // --version gives way to them.
  if (version && !help && unknown.empty()) {
    console.setColour(colour::kLightGrey);
    line(console, "korvaupg " + std::string(kVersion));
    return kConverted;
  }
  console.clear();
  showBanner(console);
  // Tested before `help`, so --help with an unknown option still ends with exit code 2.
  if (!unknown.empty()) return usageError(console, "korvaupg: unknown option " + unknown);
  if (help) {
    showUsageLines(console);
    console.setColour(colour::kLightGrey);
    line(console, "Writes the converted configuration beside the old one, with the extension .NEW.");
    line(console, "Exit codes: 0 converted (or already in the current layout), 1 refused (the file");
    line(console, "cannot be read, or has the converted file's name), 2 usage error, other: the");
    line(console, "number of the run-time error that a failed file operation ended it with.");
    return kConverted;
  }
  // No path and two paths get the same message.
  if (paths.size() != 1) return usageError(console);

  try {
    return convert(fs, console, env, paths[0], stop);
  } catch (const platform::DosError& error) {
    // The failure probably struck in the middle of a progress line, so the error starts on a new
    // one.
    console.newLine();
    return platform::endWithRuntimeError(console, error);
  }
}

}  // namespace korva::upgrade
