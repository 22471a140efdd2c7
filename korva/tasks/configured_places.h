// The places of korva's keywords as the keyword catalogue gives them: the
// order of the task table and each keyword's place in configured mode (0:
// keyword mode only).  The task table joins them to the subsystems' rows;
// a test that runs one subsystem's rows gives them their places from here.
#pragma once

#include <array>

#include "common/keyword_catalogue.h"
#include "korva/program/dispatch.h"

namespace korva::tasks {

inline constexpr std::array<program::TaskPlace, kKeywordCount> kTaskPlaces = [] {
  std::array<program::TaskPlace, kKeywordCount> places{};
  for (std::size_t i = 0; i < kKeywordCount; ++i)
    places[i] = {kKeywordCatalogue[i].keyword, kKeywordCatalogue[i].configuredPlace};
  return places;
}();

}  // namespace korva::tasks
