/*
 * Recases a copy of the location in one left-to-right pass, so the length never changes.
 */
#include "korva/users/location_case.h"

namespace korva::users {
namespace {

char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char small(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string tidyLocation(std::string_view location) {
  std::string s(location);
  const std::size_t n = s.size();
  if (n == 0) return s;
  // Positions count from 1 here, as k runs from 2 to n.
  auto at = [&](std::size_t k) -> char& { return s[k - 1]; };
  at(1) = capital(at(1));
  std::size_t k = 2;
  while (k <= n) {
    if (at(k) != ' ') at(k) = small(at(k));
    if (at(k) == ' ' && k < n) {
      at(k + 1) = capital(at(k + 1));
      // Without this step the next round would make the capital small again: in "NEW YORK" the
      // blank at 4 raises position 5 and the loop goes on at 6.
      ++k;
    }
    if (k < n && at(k) == ',' && at(k + 1) != ' ') {
      at(k + 1) = capital(at(k + 1));
      ++k;
    }
    ++k;
  }
  return s;
}

}  // namespace korva::users
