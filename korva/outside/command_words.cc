/*
 * Turns configured texts and DOS paths into the separate words of a child's command line, keeping
 * no state between calls. A files operand is split at blanks, each item is expanded through the
 * context's file system, and the first item that matches fixes the directory against which every
 * later match is compared.
 */
#include "korva/outside/command_words.h"

#include "common/text.h"
#include "korva/run/run_context.h"
#include "platform/dos_path.h"

namespace korva::external {

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    // Trailing blanks leave start at the end of the text, so "a -y " gives "a" and "-y" and no
    // empty word.
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// A leading blank would give an empty name, so runner.cc trims the text first.
std::string programName(std::string_view program) {
  std::string_view first = program;
  if (auto blank = first.find(' '); blank != std::string_view::npos) first = first.substr(0, blank);
  return platform::dosUpper(first);
}

std::optional<std::string> hostOperand(run::RunContext& ctx, std::string_view dosPath) {
  auto host = ctx.files().hostPath(dosPath);
  if (!host) return std::nullopt;
  return *host;
}

namespace {

// "/d/a.zip" gives "/d", "/a.zip" gives "/" and "a.zip" gives ".".
std::string hostDirectoryOf(const std::string& hostPath) {
  auto slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

}  // namespace

FileOperands expandFileOperands(run::RunContext& ctx, std::string_view files) {
  FileOperands out;
  std::optional<std::string> hostDirectory;
  for (const std::string& item : splitWords(files)) {
    auto found = ctx.files().expandFiles(item);
    if (!found || found->empty()) {
      out.missing.push_back(item);
      continue;
    }
    // Items without a match never get here, so a missing first item leaves the choice to the next.
    if (!hostDirectory) {
      std::string_view dir = platform::dosDirectoryPart(item);
      out.workingDirectory = dir.empty() ? ctx.files().currentDirectory() : std::string(dir);
      hostDirectory = hostDirectoryOf(found->front());
    }
    for (const std::string& host : *found) {
      if (hostDirectoryOf(host) == *hostDirectory) {
        std::string bare = host.substr(host.rfind('/') + 1);
        out.words.push_back(bare.front() == '-' ? "./" + bare : bare);
      } else {
        out.words.push_back(host);
      }
    }
  }
  return out;
}

std::vector<std::string> directoryFiles(run::RunContext& ctx, std::string_view dosDirectory) {
  auto found = ctx.files().expandFiles(platform::joinDosPath(dosDirectory, "*.*"));
  // A failed expansion looks the same to the caller as an empty directory.
  if (!found) return {};
  return *found;
}

}  // namespace korva::external
