/*
 * Sorts the words in one pass into korva's own options and the rest; a word that begins with "--",
 * even a bare "--", never ends up in words.
 */
#include "korva/program/command_line.h"

namespace korva::program {

CommandLine parseCommandLine(std::vector<std::string> words) {
  CommandLine line;
  for (std::string& word : words) {
    if (word.rfind("--", 0) != 0) {
      line.words.push_back(std::move(word));
    } else if (word == "--dry-run") {
      line.dryRun = true;
    } else if (word == "--help") {
      line.help = true;
    } else if (word == "--version") {
      line.version = true;
    } else if (line.unknownOption.empty()) {
      line.unknownOption = word;
    }
  }
  return line;
}

}  // namespace korva::program
