// Boards with a RemoteAccess log and message areas of the test's own, for
// the tasks that read the log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bulletins/bulletin_fixture.h"
#include "korva/radata/message_area_record.h"
#include "support/ra_log.h"

namespace korva::bulletins::testing {

inline void writeRaLog(const BoardRun& run, const std::vector<std::string>& lines) {
  test::writeRaLog(run.board, lines);
}

// Replaces MESSAGES.RA with one record per name (area n = names[n - 1]).
inline void writeMessageAreas(const BoardRun& run, const std::vector<std::string>& names) {
  std::vector<radata::MessageAreaRecord> records;
  for (const auto& n : names) {
    radata::MessageAreaRecord r;
    r.name.assign(n);
    records.push_back(r);
  }
  test::writeRecords(run.hostPath(run.board.generated().messagesRa), records);
}

}  // namespace korva::bulletins::testing
