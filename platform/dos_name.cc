/*
 * Checks names against the 8.3 form and matches them against wildcard patterns. Matching turns
 * both sides into the same 11-character upper-case mask and compares position by position, so
 * letter case and padding need no handling later. The matching functions do not validate their
 * input; isDosName is a separate test.
 */
#include "platform/dos_name.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korva::platform {
namespace {

bool isDosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating zero of its list, so a zero byte has to be ruled out first.
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The 11-character directory-entry form of a name or pattern.
std::array<char, 11> fcbForm(std::string_view text) {
  std::array<char, 11> out;
  out.fill(' ');
  std::string_view base = text;
  std::string_view ext;
  // These two stay whole in the base field; split at the first dot they would leave an empty base.
  if (text != "." && text != "..") {
    auto dot = text.find('.');
    if (dot != std::string_view::npos) {
      base = text.substr(0, dot);
      ext = text.substr(dot + 1);
      // Only the first dot separates; DOS stops reading the extension at a
      // second one.
      if (auto second = ext.find('.'); second != std::string_view::npos) ext = ext.substr(0, second);
    }
  }
  // Text beyond the field width is dropped: "report.text" becomes "REPORT  TEX".
  auto fill = [&](std::string_view field, std::size_t offset, std::size_t width) {
    for (std::size_t i = 0; i < width && i < field.size(); ++i) {
      if (field[i] == '*') {
        for (std::size_t k = i; k < width; ++k) out[offset + k] = '?';
        return;
      }
      out[offset + i] = upper(field[i]);
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

}  // namespace

bool isDosName(std::string_view name) {
  auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  // Refuses a trailing dot, as in "ABC."; a second dot lands in ext and fails the character test
  // below.
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base)
    if (!isDosNameChar(c)) return false;
  for (char c : ext)
    if (!isDosNameChar(c)) return false;
  return true;
}

bool matchesDosPattern(std::string_view name, std::string_view pattern) {
  auto n = fcbForm(name);
  auto p = fcbForm(pattern);
  for (std::size_t i = 0; i < n.size(); ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

bool matchesEveryDosName(std::string_view pattern) {
  const auto mask = fcbForm(pattern);
  return std::all_of(mask.begin(), mask.end(), [](char c) { return c == '?'; });
}

bool hasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

}  // namespace korva::platform
