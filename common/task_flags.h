// The run flags of the configuration record, one per task keyword that has
// one, as the keyword catalogue (common/keyword_catalogue.h) gives them.  The
// task table of korva, clearTaskFlags, the board generator and the editor
// find a task's flag here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/configuration.h"

namespace korva {

struct TaskFlag {
  std::string_view keyword;
  // The flag byte of the keyword in a record (non-zero: the task runs).
  std::uint8_t& (*flag)(ConfigurationRecord& record);
};

// Every keyword with a run flag, ALLFILE1-5, NEWFILE1-5 and the control-file
// keywords DAILY, WEEKLY and MONTHLY included.
[[nodiscard]] std::span<const TaskFlag> taskFlags();

// The flag of the keyword, or null when the keyword has none.
[[nodiscard]] const TaskFlag* findTaskFlag(std::string_view keyword);

// The flag byte of the keyword in a record that is only read.
[[nodiscard]] bool isTaskFlagSet(const TaskFlag& flag, const ConfigurationRecord& record);

// Sets every task flag of the record to 0, with the unused byte and block
// and the two monthly archive flags that lie among them.
void clearTaskFlags(ConfigurationRecord& record);

}  // namespace korva
