// The logs of a generated board: RemoteAccess's activity log (RA.LOG) and
// the mailer's log (FD.LOG), made of lines the log readers recognise, about
// files and users that exist on the board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/board_generator.h"
#include "tools/synthetic_text.h"

namespace korva::fixture {

struct LogFacts {
  std::string firstLine;
  std::string secondLine;
  std::uint32_t lines = 0;
};

// Writes RA.LOG: caller sessions ("on-line" lines, reads, posts, downloads
// and uploads of listed files, lost carriers, new users, offline readers).
LogFacts writeRaLog(const GeneratedBoard& board, const BoardPlan& spec, const std::vector<std::string>& users,
                    SeededRandom& rng);
// Writes FD.LOG: mailer sessions with file requests ("FREQ", "Sent ..."),
// and "-SEND" and "Sent-" transfer lines.
LogFacts writeMailerLog(const GeneratedBoard& board, const BoardPlan& spec, SeededRandom& rng);

}  // namespace korva::fixture
