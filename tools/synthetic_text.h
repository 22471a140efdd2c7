// Deterministic synthetic content for generated boards: a seeded random
// source whose sequence is the same on every host (no std distributions),
// and the names, words and sentences that fill the records.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "encoding/stamp.h"

namespace korva::fixture {

class SeededRandom {
 public:
  explicit SeededRandom(std::uint32_t seed) : engine_(seed) {}
  // A number from 0 to range - 1 (0 when range is 0).
  std::uint32_t below(std::uint32_t range) { return range == 0 ? 0 : engine_() % range; }
  // True with the given chance in percent.
  bool percent(unsigned chance) { return below(100) < chance; }
  std::uint32_t next() { return engine_(); }

 private:
  std::mt19937 engine_;
};

// "Firstname Lastname" from fixed pools; user i always gets the same name
// and no two users below 10,000 share one (larger files repeat with a
// numeric suffix so names stay unique).
[[nodiscard]] std::string userName(std::uint32_t i);
// A location written the way callers type them ("NEW YORK, NY", "st. louis,mo").
[[nodiscard]] std::string userLocation(SeededRandom& rng);
// A handle ("Blue Falcon").
[[nodiscard]] std::string userHandle(std::uint32_t i);

// An area name of at most 40 characters ("Games for DOS #3").
[[nodiscard]] std::string areaName(std::uint32_t area);
// An 8.3 upper-case file name unique for index within an area: a four-letter
// stem, four base-36 digits and the extension.
[[nodiscard]] std::string entryFileName(SeededRandom& rng, std::uint32_t index, std::string_view extension);
// A one-line description of `words` words, at most `maxLength` characters.
[[nodiscard]] std::string descriptionLine(SeededRandom& rng, unsigned words, std::size_t maxLength = 60);
// A word suitable as a keyword (upper case, at most 15 characters).
[[nodiscard]] std::string keywordWord(SeededRandom& rng);

// Adds days to a date (negative goes back); hour/minute/second kept.
[[nodiscard]] DateTime addDays(const DateTime& t, int days);
// "MM-DD-YY".
[[nodiscard]] std::string dateText(const DateTime& t);
// "HH:MM:SS".
[[nodiscard]] std::string timeText(const DateTime& t);
// Three-letter English month ("Jan").
[[nodiscard]] std::string_view monthName(int month);
// Three-letter English weekday ("Sun") for a date.
[[nodiscard]] std::string_view weekdayName(const DateTime& t);

}  // namespace korva::fixture
