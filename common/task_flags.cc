#include "common/task_flags.h"

#include <array>

#include "common/keyword_catalogue.h"

namespace korva {
namespace {

constexpr auto kTaskFlags = [] {
  std::array<TaskFlag, flaggedKeywordCount()> flags{};
  std::size_t n = 0;
  for (const KeywordEntry& entry : kKeywordCatalogue)
    if (entry.runFlag) flags[n++] = TaskFlag{entry.keyword, entry.runFlag};
  return flags;
}();

}  // namespace

std::span<const TaskFlag> taskFlags() { return kTaskFlags; }

// The match is exact, including case, and an unknown keyword gives null.
const TaskFlag* findTaskFlag(std::string_view keyword) {
  for (const TaskFlag& f : kTaskFlags)
    if (f.keyword == keyword) return &f;
  return nullptr;
}

// All task flags lie at record offsets 5123 to 5223, with an unused byte,
// an unused block and the two monthly archive flags among them that are
// cleared as well.
void clearTaskFlags(ConfigurationRecord& r) {
  for (const TaskFlag& task : taskFlags()) task.flag(r) = 0;
  // These fields have no keyword, so the loop above does not reach them.
  r.unusedByte = 0;
  r.monthlyLogArchive = 0;
  r.monthlyUserFileArchive = 0;
  r.unusedBlock.fill(0);
}

// The accessor takes a mutable record; the cast is harmless here because the byte is only read.
bool isTaskFlagSet(const TaskFlag& flag, const ConfigurationRecord& record) {
  return flag.flag(const_cast<ConfigurationRecord&>(record)) != 0;
}

}  // namespace korva
