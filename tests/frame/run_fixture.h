// An in-process korva run on a generated board, with the substitute host
// services of frame_platform.h.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "frame/frame_platform.h"
#include "korva/program/run.h"
#include "support/board.h"

namespace korva::test {

// Reads in binary mode so that CR LF pairs reach textLines unchanged. A file that cannot be opened
// gives an empty string, the same as an empty file; hostExists tells the two apart.
inline std::string readHostFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. Nothing reports a failed open or write.
inline void writeHostFile(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Lines of a CR LF text.
inline std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // The last line may lack its CR LF and then runs to the end of the text. "a\r\nb" gives "a"
    // and "b", and "a\r\n" gives just "a", because start then equals the size and the loop ends.
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class BoardRun {
 public:
  explicit BoardRun(const fixture::BoardSpec& spec = Board::smallSpec()) : board(spec) {
    host = std::make_unique<FramePlatform>(board.hostRoot());
    // The run finds its RA directory through this variable, so it must name the generated board.
    host->env.values["RA"] = board.env().at("RA");
  }

  // Changes the board's configuration record (and header) on disk.
  void editConfiguration(const std::function<void(ConfigurationHeader&, ConfigurationRecord&)>& edit) {
    auto& fs = host->hostFiles();
    auto loaded = std::move(loadConfiguration(fs, configPath())).orThrow("test");
    edit(loaded.header, loaded.record);
    // Both parts go back to the path they were loaded from, so the next run sees the edit.
    saveConfiguration(fs, configPath(), loaded.header, loaded.record);
  }

  [[nodiscard]] std::string configPath() const { return board.generated().korvaConfig; }

  int run(std::vector<std::string> keywords = {}) {
    // The configuration path comes first, ahead of the keywords; runWords passes its words as they
    // are, for tests that need another first word.
    std::vector<std::string> words{configPath()};
    words.insert(words.end(), keywords.begin(), keywords.end());
    return runWords(std::move(words));
  }
  int runWords(std::vector<std::string> words) {
    auto p = host->platform();
    return program::runKorva(p, std::move(words));
  }
  int runWords(std::vector<std::string> words, platform::FileSystem& files) {
    auto p = host->platform(files);
    return program::runKorva(p, std::move(words));
  }

  [[nodiscard]] std::filesystem::path hostPath(std::string_view dos) const { return board.host(dos); }
  [[nodiscard]] std::string korvaLog() const { return readHostFile(hostPath(board.generated().korvaLog)); }
  [[nodiscard]] std::vector<std::string> korvaLogLines() const { return textLines(korvaLog()); }
  [[nodiscard]] bool hostExists(std::string_view dos) const { return std::filesystem::exists(hostPath(dos)); }
  // Files in the board's root (the start directory C:\) whose name starts
  // with `prefix`.
  [[nodiscard]] std::vector<std::string> rootFiles(std::string_view prefix) const {
    std::vector<std::string> names;
    // The directory is listed in no fixed order, so sort the names before comparing them with a
    // list.
    for (const auto& e : std::filesystem::directory_iterator(board.hostRoot())) {
      const std::string name = e.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
  }

  // Declared before host, which needs its root directory. Destruction runs the other way: host
  // restores the current directory while the board still exists.
  Board board;
  std::unique_ptr<FramePlatform> host;
};

// True when some line contains `text`.
inline bool anyLineHas(const std::vector<std::string>& lines, std::string_view text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// Counts lines, not occurrences: a line that holds the text twice adds one.
inline int countLinesWith(const std::vector<std::string>& lines, std::string_view text) {
  int n = 0;
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace korva::test
