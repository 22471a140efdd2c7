/*
 * Reads a time limit in whole seconds from text, accepting plain decimal digits and nothing else.
 */
#include "korva/run/child_timeout.h"

#include <charconv>

namespace korva::run {

std::optional<int> parseChildTimeout(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  // from_chars would accept a minus sign, so the first character must be a digit.
  if (value.empty() || value.front() < '0' || value.front() > '9') return std::nullopt;
  int seconds = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return seconds;
}

}  // namespace korva::run
