// What a board check found and what its repair did, as lines in the
// activity log's style.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korva::check {

class CheckReport {
 public:
  // A finding: "! Area #3: ..." (the "! " is added).
  void finding(std::string text) { lines_.push_back({"! " + std::move(text), true}); }
  // What is worth knowing but no damage: files listed whose files are gone,
  // files not yet listed (KILLORP's and ADDMSNG's work).
  void note(std::string text) { lines_.push_back({"  " + std::move(text), false}); }
  // A repair that was made: "Repaired: ...".
  void repaired(std::string text) {
    lines_.push_back({"Repaired: " + std::move(text), false});
    ++repairs_;
  }
  // The check could not be made (a file that could not be read at all).
  void cannotCheck(std::string text) {
    lines_.push_back({"! " + std::move(text), true});
    failed_ = true;
  }

  // The check was asked to stop before it was complete.
  void stop(std::string text) {
    lines_.push_back({"! " + std::move(text), true});
    stopped_ = true;
  }

  struct Line {
    std::string text;
    bool isFinding;
  };
  [[nodiscard]] const std::vector<Line>& lines() const { return lines_; }
  [[nodiscard]] std::size_t findings() const {
    std::size_t n = 0;
    for (const Line& l : lines_) n += l.isFinding ? 1 : 0;
    return n;
  }
  [[nodiscard]] std::size_t repairs() const { return repairs_; }
  [[nodiscard]] bool couldNotCheck() const { return failed_; }
  [[nodiscard]] bool stopped() const { return stopped_; }

 private:
  std::vector<Line> lines_;
  std::size_t repairs_ = 0;
  bool failed_ = false;
  bool stopped_ = false;
};

}  // namespace korva::check
