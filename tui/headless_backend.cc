/*
 * Plays a queue of events and checks in the order they were added, handing out the events and
 * running the checks in between on a copy of the screen last presented.
 */
#include "tui/headless_backend.h"

namespace korva::tui {

HeadlessBackend& HeadlessBackend::key(int k) {
  script_.emplace_back(Event::keyPress(k));
  return *this;
}

HeadlessBackend& HeadlessBackend::type(std::string_view text) {
  // The cast keeps bytes above 127 positive: 0xE4 gives key 228, not -28.
  for (char c : text) key(c == '\n' ? key::kEnter : static_cast<unsigned char>(c));
  return *this;
}

HeadlessBackend& HeadlessBackend::click(Point where, std::uint8_t buttons, bool doubleClick) {
  script_.emplace_back(Event::mouse(where, buttons, doubleClick));
  return *this;
}

HeadlessBackend& HeadlessBackend::stop() {
  script_.emplace_back(Event::stopRequest());
  return *this;
}

HeadlessBackend& HeadlessBackend::check(Check check) {
  script_.emplace_back(std::move(check));
  return *this;
}

void HeadlessBackend::present(const Screen& screen) {
  last_ = screen;
  ++presents_;
}

Event HeadlessBackend::nextEvent() {
  while (!script_.empty()) {
    auto item = std::move(script_.front());
    // Removed before it runs, so a check that throws is not repeated.
    script_.pop_front();
    if (auto* e = std::get_if<Event>(&item)) return *e;
    std::get<Check>(item)(last_);
  }
  throw ScriptExhausted();
}

void HeadlessBackend::suspend(std::string_view message) { suspendMessage_ = std::string(message); }

}  // namespace korva::tui
