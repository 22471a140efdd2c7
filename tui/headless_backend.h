// A back-end without a terminal, for tests: events come from a script, and
// every screen the application presents can be inspected by checks queued
// between the events.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "tui/backend.h"

namespace korva::tui {

// Thrown when the application waits for an event after the script has run
// out: a test that does not end its dialogs fails loudly instead of hanging.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("headless script exhausted") {}
};

class HeadlessBackend : public Backend {
 public:
  using Check = std::function<void(const Screen&)>;

  explicit HeadlessBackend(int width = 80, int height = 25) : size_{width, height}, last_(width, height) {}

  HeadlessBackend& key(int k);
  // Each character as one key press (Enter for '\n').
  HeadlessBackend& type(std::string_view text);
  HeadlessBackend& click(Point where, std::uint8_t buttons = 1, bool doubleClick = false);
  // The program is asked to stop (as a termination request reaches the
  // terminal back-end).
  HeadlessBackend& stop();
  // Runs `check` on the screen as last presented when the script reaches it.
  HeadlessBackend& check(Check check);

  [[nodiscard]] Point size() const override { return size_; }
  void present(const Screen& screen) override;
  Event nextEvent() override;
  void bell() override { ++bells_; }
  void suspend(std::string_view message) override;
  void resume() override { ++resumes_; }

  [[nodiscard]] const Screen& screen() const { return last_; }
  [[nodiscard]] int bells() const { return bells_; }
  [[nodiscard]] int presents() const { return presents_; }
  [[nodiscard]] int resumes() const { return resumes_; }
  [[nodiscard]] const std::string& suspendMessage() const { return suspendMessage_; }
  [[nodiscard]] bool scriptDone() const { return script_.empty(); }

 private:
  Point size_;
  Screen last_;
  std::deque<std::variant<Event, Check>> script_;
  int bells_ = 0;
  int presents_ = 0;
  int resumes_ = 0;
  std::string suspendMessage_;
};

}  // namespace korva::tui
