// Boards with a RemoteAccess log and message areas of the test's own, for
// the tasks that read the log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bulletins/bulletin_fixture.h"
#include "korva/radata/message_area_record.h"

namespace korva::bulletins::testing {

// Replaces RA.LOG with the lines, each followed by `lineEnd`.
inline void writeRaLog(const BoardRun& run, const std::vector<std::string>& lines,
                       std::string_view lineEnd = "\r\n") {
  std::string text;
  for (const auto& l : lines) text += l + std::string(lineEnd);
  test::writeFileText(run.hostPath(run.board.generated().raLog), text);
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
