// The list of durability violations known today, which the durability test
// lets pass: one per line, "RULE SCENARIO PATH" (blank-separated; the path,
// below the board's root, is the rest of the line and may hold blanks).
// SCENARIO and PATH are patterns where * matches any run of characters
// (slashes included) and ? one character.  Blank lines and lines starting
// with # are skipped.
//
//   R2  demo        RA/KORVA/korva.ul
//   R3  xdays-*     RA/KORVA/TEMP
//
// A listed violation that no longer happens fails the test as well, so the
// list shrinks as the fixes land, down to nothing: a line must hold in every
// scenario its pattern matches.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "durability/durability_checker.h"

namespace korva::durability {

struct KnownViolation {
  std::string rule;
  std::string scenario;  // pattern
  std::string path;      // pattern
  std::size_t line = 0;  // in the list
};

// Throws std::runtime_error naming the line for a line that is not
// "RULE SCENARIO PATH" with RULE one of R1 to R4.
[[nodiscard]] std::vector<KnownViolation> parseKnownViolations(std::istream& in);

[[nodiscard]] bool globMatch(std::string_view pattern, std::string_view text);

struct Comparison {
  std::vector<Violation> unexpected;  // found, and not listed
  std::vector<Violation> known;       // found and listed
  std::vector<KnownViolation> gone;   // listed for this scenario, not found
};

[[nodiscard]] Comparison compareWithKnown(const std::vector<Violation>& found,
                                          const std::vector<KnownViolation>& list, std::string_view scenario);

// The path with every run of four or more digits (dates, random numbers in
// the names of archives and work files) as *.
[[nodiscard]] std::string generalPath(std::string_view path);
// The line that would list the violation: "R2  demo  RA/KORVA/korva.ul",
// its path made general.
[[nodiscard]] std::string listLine(const Violation& v, std::string_view scenario);

}  // namespace korva::durability
