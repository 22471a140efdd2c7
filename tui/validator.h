// Checks of an input line's text, kept apart from the line itself.  A check
// may rewrite the text whenever it is asked (upper-casing, a backslash), and
// says whether the text passes.
#pragma once

#include <string>
#include <string_view>

namespace korva::tui {

class Validator {
 public:
  virtual ~Validator() = default;
  // Rewrites `text` as the check prescribes and tells whether it passes.
  [[nodiscard]] virtual bool check(std::string& text) = 0;
  // What the error box says when the text is refused.
  [[nodiscard]] virtual std::string message() const { return {}; }
  // Whether a refused text is selected whole, ready to be typed over.
  [[nodiscard]] virtual bool selectOnRefusal() const { return false; }
};

}  // namespace korva::tui
