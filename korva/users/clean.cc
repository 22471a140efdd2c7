// CLEAN: every user's location in a uniform letter case, and the byte at
// record offset 422 set to ":".  RemoteAccess may be running meanwhile, so
// each record gets back only the fields this task changed, each whole in one
// write: whatever a node wrote to the record's other fields stays, and a
// location that a node rewrote meanwhile ends as one version or the other,
// never as a mixture of both.
#include <cstddef>
#include <string>

#include "korva/radata/user_file.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/users/location_case.h"
#include "korva/users/tasks.h"

namespace korva::users {
void runClean(RunContext& ctx) {
  run::showStep(ctx, "Cleaning User Records");
  const int column = run::cursorColumn(ctx);
  const int row = run::cursorRow(ctx);

  const std::string path = ctx.configRa.messageBasePath.text() + "USERS.BBS";
  auto users = radata::UserFile::open(ctx.files(), path).orThrow("users/clean:open");
  const std::uint64_t count = users.recordCount();
  for (std::uint64_t i = 0; i < count; ++i) {
    run::showCounter(ctx, column, row, std::to_string(i + 1));
    const radata::UserRecord record = users.read(i);
    radata::UserRecord cleaned = record;
    cleaned.location.assign(tidyLocation(record.location.text()));
    cleaned.cleanedMark = radata::UserRecord::kCleanedMarkValue;
    if (cleaned.location.text() != record.location.text())
      users.writeRange(i, cleaned, radata::UserRecord::kLocationAt, radata::UserRecord::kLocationBytes);
    if (cleaned.cleanedMark != record.cleanedMark)
      users.writeRange(i, cleaned, radata::UserRecord::kCleanedMarkAt, 1);
  }
  // On the disk before the run goes on to replace other files.
  users.flush();
  users.close();
  run::logLine(ctx, "(CLEAN) User records cleaned");
}

}  // namespace korva::users
