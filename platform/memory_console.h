// A console without a terminal, for tests: the shadow screen plus a
// transcript of the lines as a plain-output console would print them (one
// entry per ended line, with its final text and the colour of each
// character), and scripted keys.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/shadow_console.h"

namespace korva::platform {

class MemoryConsole final : public ShadowConsole {
 public:
  struct Line {
    std::string text;                   // CP437, trailing blanks removed
    std::vector<std::uint8_t> colours;  // one attribute per character of text
    bool error = false;                 // written as an error or usage message
  };

  MemoryConsole() = default;

  std::optional<int> readKey() override;
  [[nodiscard]] bool isTerminal() const override { return terminal_; }

  // Keys that readKey returns, in order; without any, readKey returns
  // nothing at once.
  void pushKey(int key) { keys_.push_back(key); }
  // Whether the console claims to be a terminal.
  void setTerminal(bool terminal) { terminal_ = terminal; }

  [[nodiscard]] const std::vector<Line>& transcript() const { return transcript_; }
  // The texts of the transcript.
  [[nodiscard]] std::vector<std::string> lines() const;
  // The texts of the lines written as error or usage messages.
  [[nodiscard]] std::vector<std::string> errorLines() const;
  // The current row's text when something was written on it and it has not
  // been ended yet; empty otherwise.
  [[nodiscard]] std::string pendingLine() const;

 protected:
  void onLineEnd(int row, bool wrapped) override;

 private:
  std::deque<int> keys_;
  bool terminal_ = false;
  std::vector<Line> transcript_;
};

}  // namespace korva::platform
