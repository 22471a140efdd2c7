/*
 * Turns the text list of tolerated violations into entries, sorts one run's findings into listed
 * and unlisted ones, and writes a finding back as a list line. An entry covers a finding when the
 * rules are equal and globMatch accepts both its scenario and its path pattern. Paths pass through
 * generalPath on the way out, so the stars it puts in act as patterns once the line is parsed
 * again.
 */
#include "durability/known_violations.h"

#include <cctype>
#include <stdexcept>

namespace korva::durability {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Cuts the first word off the front of rest, which keeps what follows; an empty rest gives an
// empty word, so a short line shows up as an empty field in the caller.
std::string_view word(std::string_view& rest) {
  rest = trim(rest);
  std::size_t i = 0;
  while (i < rest.size() && !std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
  const auto w = rest.substr(0, i);
  rest.remove_prefix(i);
  return w;
}

}  // namespace

std::vector<KnownViolation> parseKnownViolations(std::istream& in) {
  std::vector<KnownViolation> list;
  std::string raw;
  std::size_t lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string_view rest = trim(raw);
    if (rest.empty() || rest.front() == '#') continue;
    KnownViolation k;
    k.line = lineNo;
    k.rule = std::string(word(rest));
    k.scenario = std::string(word(rest));
    k.path = std::string(trim(rest));
    if ((k.rule != "R1" && k.rule != "R2" && k.rule != "R3" && k.rule != "R4") || k.scenario.empty() ||
        k.path.empty())
      throw std::runtime_error("known violations line " + std::to_string(lineNo) +
                               " is not RULE SCENARIO PATH: " + raw);
    list.push_back(std::move(k));
  }
  return list;
}

// Backs up only to the latest star: for `*.ul` on `a.b.ul` the star first takes `a`, then after
// the mismatch at `b` grows to `a.b`.
bool globMatch(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Comparison compareWithKnown(const std::vector<Violation>& found, const std::vector<KnownViolation>& list,
                            std::string_view scenario) {
  Comparison out;
  std::vector<bool> used(list.size(), false);
  for (const auto& v : found) {
    bool listed = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& k = list[i];
      if (k.rule == v.rule && globMatch(k.scenario, scenario) && globMatch(k.path, v.path)) {
        // There is no break: every matching entry is marked, or one of two overlapping patterns
        // would be reported as gone.
        used[i] = true;
        listed = true;
      }
    }
    (listed ? out.known : out.unexpected).push_back(v);
  }
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!used[i] && globMatch(list[i].scenario, scenario)) out.gone.push_back(list[i]);
  return out;
}

std::string generalPath(std::string_view path) {
  std::string out;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = i;
    while (j < path.size() && std::isdigit(static_cast<unsigned char>(path[j]))) ++j;
    // `LOG12_960616.ZIP` keeps its two-digit 12 and becomes `LOG12_*.ZIP`.
    if (j - i >= 4) {
      out += '*';
      i = j;
    } else if (j > i) {
      out.append(path.substr(i, j - i));
      i = j;
    } else {
      out += path[i++];
    }
  }
  return out;
}

std::string listLine(const Violation& v, std::string_view scenario) {
  return v.rule + "  " + std::string(scenario) + "  " + generalPath(v.path);
}

}  // namespace korva::durability
