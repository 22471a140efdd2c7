// Writes RemoteAccess's own system files of a generated board: CONFIG.RA,
// FILES.RA, MESSAGES.RA and the user files.  The Hudson message base is
// written by hudson_base_writer.h.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/board_generator.h"
#include "tools/file_area_writer.h"
#include "tools/synthetic_text.h"

namespace korva::fixture {

void writeConfigRa(const GeneratedBoard& board, const BoardPlan& spec);
void writeFilesRa(const GeneratedBoard& board, const std::vector<FileAreaPlan>& plans, const BoardPlan& spec);
void writeMessagesRa(const GeneratedBoard& board, const BoardPlan& spec);
// USERS.BBS (record 0 is the sysop), USERSIDX.BBS and USERSXI.BBS.  Returns
// the user names, record by record, when `keepNames` (else only the first
// 200, which the generator credits uploads to).
std::vector<std::string> writeUsers(const GeneratedBoard& board, const BoardPlan& spec, SeededRandom& rng,
                                    bool keepNames);

}  // namespace korva::fixture
