/*
 * Runs korva inside the test process on a generated board and gives access to what the run left
 * behind. A run starts from a list of words, puts the host back to its start, builds a platform
 * over the chosen file system and hands both to program::runKorva. Afterwards the log helpers read
 * the files on the host, and the free functions split and search their lines.
 */
#include "support/board_run.h"

#include "korva/program/run.h"
#include "support/file_bytes.h"

namespace korva::test {

// Each member is built from the one before it, so owned_, board and host_ must be declared in that
// order.
BoardRun::BoardRun(const fixture::BoardPlan& spec, DateTime now)
    : owned_(std::make_unique<Board>(spec)), board(*owned_), host_(board.hostRoot(), now) {
  host_.environment.set("RA", board.env().at("RA"));
}

// Works on a board made by the caller; owned_ stays empty.
BoardRun::BoardRun(const Board& shared, DateTime now) : board(shared), host_(board.hostRoot(), now) {
  host_.environment.set("RA", board.env().at("RA"));
}

// Puts the configuration path before the keywords, so {"PACK"} becomes the path and then "PACK". A
// null files means the host's own file system.
int BoardRun::run(const std::vector<std::string>& keywords, platform::FileSystem* files) {
  std::vector<std::string> words{configPath()};
  words.insert(words.end(), keywords.begin(), keywords.end());
  return files ? runWords(std::move(words), *files) : runWords(std::move(words));
}

int BoardRun::runWords(std::vector<std::string> words) { return runWords(std::move(words), host_.files()); }

int BoardRun::runWords(std::vector<std::string> words, platform::FileSystem& files) {
  host_.returnToStart();
  auto p = host_.platform(files);
  return program::runKorva(p, boardRunTasks(), std::move(words));
}

int BoardRun::runWords(std::vector<std::string> words, platform::FileSystem& files,
                       platform::ProcessRunner& processes) {
  host_.returnToStart();
  const auto base = host_.platform(files);
  // The fields are given by position, and only the process runner differs from base.
  platform::Platform p{base.files,       base.console, base.clock, base.random,
                       base.environment, processes,    base.stop};
  return program::runKorva(p, boardRunTasks(), std::move(words));
}

void BoardRun::editConfiguration(
    const std::function<void(ConfigurationHeader&, ConfigurationRecord&)>& edit) {
  auto& fs = host_.files();
  // A failed load throws here, before edit is called or anything is saved.
  auto loaded = std::move(loadConfiguration(fs, configPath())).orThrow("test:config");
  edit(loaded.header, loaded.record);
  saveConfiguration(fs, configPath(), loaded.header, loaded.record);
}

// A log that does not exist reads as empty text.
std::string BoardRun::korvaLog() const {
  const auto path = hostPath(board.generated().korvaLog);
  return std::filesystem::exists(path) ? readFileText(path) : std::string();
}

std::vector<std::string> BoardRun::korvaLogLines() const { return textLines(korvaLog()); }

std::vector<std::string> BoardRun::logLinesWith(std::string_view tag) const {
  std::vector<std::string> out;
  for (const auto& line : korvaLogLines())
    if (line.find(tag) != std::string::npos) out.push_back(line);
  return out;
}

// Directories count too, case matters, and the order of the names is not fixed.
std::vector<std::string> BoardRun::rootFiles(std::string_view prefix) const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(board.hostRoot())) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// Only CR LF ends a line; a lone LF stays inside it. A last line without its end counts, and empty
// text gives no lines.
std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool anyLineHas(const std::vector<std::string>& lines, std::string_view text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// Counts lines, not hits: a line holding the text twice counts once.
int countLinesWith(const std::vector<std::string>& lines, std::string_view text) {
  int n = 0;
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace korva::test
