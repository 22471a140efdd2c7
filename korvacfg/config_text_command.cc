#include "korvacfg/config_text_command.h"

#include <istream>
#include <iterator>
#include <ostream>
#include <vector>

#include "common/path_text.h"
#include "common/whole_file.h"
#include "korvacfg/config_text.h"
#include "platform/dos_error.h"
#include "platform/runtime_error.h"

namespace korva::editor {

namespace {

// The replacement is written beside the file under this extension (the
// editor's working copy is .$$$, so a running editor keeps its copy).
constexpr std::string_view kReplacementExtension = ".$CT";
// No configuration text comes near this; a larger file is something else.
constexpr std::uint64_t kTextLimit = 4 * 1024 * 1024;

// Reports a refusal and gives its exit code.
int refuse(const TextStreams& streams, const std::string& message) {
  streams.err << "korvacfg: " << message << "\n" << std::flush;
  return kTextRefused;
}

// Writes what a command prints; a standard output that cannot take it is a
// failure of the command, not a silent loss.
int print(const TextStreams& streams, const std::string& text) {
  streams.out << text << std::flush;
  if (!streams.out) return refuse(streams, "cannot write to standard output");
  return 0;
}

std::string dosCodeText(std::uint16_t code) {
  if (code == platform::dos::kFileNotFound || code == platform::dos::kPathNotFound)
    return "it does not exist";
  return "it cannot be opened (error " + std::to_string(code) + ")";
}

// The whole file, read shared as every program reads the configuration.
// Nothing, with `code` set, when it cannot be opened.
std::optional<std::vector<std::uint8_t>> readWhole(platform::FileSystem& fs, const std::string& path,
                                                   std::uint64_t limit, std::uint16_t& code) {
  auto file = fs.open(path, {platform::Access::kRead, platform::Share::kDenyNone});
  if (!file) {
    code = file.code();
    return std::nullopt;
  }
  const std::uint64_t size = (*file)->size().orThrow("korvacfg/config_text_command:size");
  if (size > limit) {
    code = 0;
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  (*file)->readExact(bytes, "korvacfg/config_text_command:read");
  (void)(*file)->close();
  return bytes;
}

// The configuration as it is on disk, checked; nothing, with `refusal`
// naming the file and what is wrong with it, when it cannot be used.
std::optional<ConfigurationImage> loadImage(platform::FileSystem& fs, const std::string& path,
                                            std::string& refusal) {
  std::uint16_t code = 0;
  auto bytes = readWhole(fs, path, UINT64_MAX, code);
  if (!bytes) {
    refusal = path + ": " + dosCodeText(code);
    return std::nullopt;
  }
  if (auto problem = imageProblem(*bytes)) {
    refusal = path + ": " + *problem;
    return std::nullopt;
  }
  return bytes;
}

void writeImage(platform::FileSystem& fs, const std::string& path, const ConfigurationImage& image) {
  writeFileWhole(fs, path, image, kReplacementExtension, "korvacfg/config_text_command:write");
}

// The map size FILES.RA calls for, found as the editor finds it (in the
// directory RA names, else in the current one); nothing without FILES.RA.
std::optional<std::uint16_t> filesRaMapBytes(platform::Platform& host) {
  platform::FileSystem& fs = host.files;
  std::string path = withBackslash(host.environment.get("RA").value_or("")) + "FILES.RA";
  if (!fs.exists(path)) path = withBackslash(fs.currentDirectory()) + "FILES.RA";
  auto file = fs.open(path, {platform::Access::kRead, platform::Share::kDenyNone});
  if (!file) return std::nullopt;
  const std::uint64_t size = (*file)->size().orThrow("korvacfg/config_text_command:files-ra-size");
  (void)(*file)->close();
  return areaMapBytesFor(static_cast<std::uint32_t>(size / kFilesRaRecordSize));
}

int exportCommand(platform::Platform& host, std::span<const std::string> words, const TextStreams& streams) {
  if (words.size() != 1) return refuse(streams, "--export takes one CONFIG");
  std::string refusal;
  const auto image = loadImage(host.files, words[0], refusal);
  if (!image) return refuse(streams, refusal);
  return print(streams, exportText(*image, words[0]));
}

int getCommand(platform::Platform& host, std::span<const std::string> words, const TextStreams& streams) {
  if (words.size() < 2) return refuse(streams, "--get takes CONFIG and one name or more");
  std::vector<FieldRef> refs;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const auto ref = findFieldRef(words[i]);
    if (!ref) return refuse(streams, "there is no field named " + words[i]);
    refs.push_back(*ref);
  }
  std::string refusal;
  const auto image = loadImage(host.files, words[0], refusal);
  if (!image) return refuse(streams, refusal);
  std::string values;
  for (const FieldRef& ref : refs) values += formatValue(*image, ref) + "\n";
  return print(streams, values);
}

int setCommand(platform::Platform& host, std::span<const std::string> words, const TextStreams& streams) {
  if (words.size() < 2) return refuse(streams, "--set takes CONFIG and one name=value or more");
  const std::string& config = words[0];
  std::vector<Assignment> assignments;
  for (std::size_t i = 1; i < words.size(); ++i) {
    auto a = parseAssignment(words[i], "argument " + std::to_string(i + 1));
    if (!a) return refuse(streams, "\"" + words[i] + "\" is not name=value; " + config + " is unchanged");
    assignments.push_back(std::move(*a));
  }
  std::string refusal;
  auto image = loadImage(host.files, config, refusal);
  if (!image) return refuse(streams, refusal);
  if (auto problem = applyAssignments(*image, assignments))
    return refuse(streams, *problem + "; " + config + " is unchanged");
  writeImage(host.files, config, *image);
  return 0;
}

int importCommand(platform::Platform& host, std::span<const std::string> words, const TextStreams& streams) {
  if (words.size() != 2) return refuse(streams, "--import takes TEXT and CONFIG");
  const std::string& textPath = words[0];
  const std::string& config = words[1];
  std::string text;
  if (textPath == "-") {
    text.assign(std::istreambuf_iterator<char>(streams.in), std::istreambuf_iterator<char>());
  } else {
    std::uint16_t code = 0;
    auto bytes = readWhole(host.files, textPath, kTextLimit, code);
    if (!bytes) {
      return refuse(streams, textPath + ": " +
                                 (code == 0 ? std::string("it is too large for a configuration text")
                                            : dosCodeText(code)));
    }
    text.assign(bytes->begin(), bytes->end());
  }
  const ParsedText parsed = parseText(text);
  const std::string source = textPath == "-" ? std::string("standard input") : textPath;
  if (!parsed.problem.empty())
    return refuse(streams, source + " " + parsed.problem + "; nothing was written");

  // Onto the file as it is, or onto the defaults when there is none.
  std::optional<ConfigurationImage> image = newConfigurationImage();
  if (host.files.exists(config)) {
    std::string refusal;
    image = loadImage(host.files, config, refusal);
    if (!image) return refuse(streams, refusal);
  }
  if (auto problem = applyAssignments(*image, parsed.assignments))
    return refuse(streams, source + " " + *problem + "; nothing was written");
  if (const auto n = filesRaMapBytes(host)) resizeAreaMaps(*image, *n);
  writeImage(host.files, config, *image);
  return 0;
}

}  // namespace

std::optional<int> runConfigTextCommand(platform::Platform& host, std::span<const std::string> args,
                                        const TextStreams& streams) {
  if (args.empty()) return std::nullopt;
  const std::string& option = args.front();
  int (*command)(platform::Platform&, std::span<const std::string>, const TextStreams&) = nullptr;
  if (option == "--export") command = exportCommand;
  if (option == "--import") command = importCommand;
  if (option == "--get") command = getCommand;
  if (option == "--set") command = setCommand;
  if (command == nullptr) return std::nullopt;
  try {
    return command(host, args.subspan(1), streams);
  } catch (const platform::DosError& e) {
    streams.err << "korvacfg: " << option << " ended by error " << e.code() << " (" << e.what()
                << "); the configuration is as it was\n"
                << std::flush;
    return platform::runtimeErrorExitCode(e);
  }
}

}  // namespace korva::editor
