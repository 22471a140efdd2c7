// Text helpers of the run frame that the shared text routines do not cover.
#pragma once

#include <string>
#include <string_view>

namespace korva::frame {

// The letters a to z in capitals; every other byte unchanged.
[[nodiscard]] inline std::string capitalised(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// (75 - length) div 2 blanks in front of a text shorter than 70 characters.
[[nodiscard]] inline std::string centred(std::string_view s) {
  if (s.size() >= 70) return std::string(s);
  return std::string((75 - s.size()) / 2, ' ') + std::string(s);
}

}  // namespace korva::frame
