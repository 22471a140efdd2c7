// The generator's Hudson message base: empty, or holding messages whose
// numbers have gaps where messages were deleted (and the base packed), so
// that the highest number in MSGINFO.BBS is above the count of messages.
#pragma once

#include <string>
#include <vector>

#include "tools/board_generator.h"

namespace korva::fixture {

// Writes MSGINFO.BBS, MSGIDX.BBS, MSGTOIDX.BBS, MSGHDR.BBS and MSGTXT.BBS
// with BoardPlan::hudsonMessages messages between the users of `names`, and
// notes their count and highest number in the board.  Zero messages give
// MSGINFO.BBS of 406 zero bytes and four empty files.
void writeHudsonBase(GeneratedBoard& board, const BoardPlan& spec, const std::vector<std::string>& names);

}  // namespace korva::fixture
