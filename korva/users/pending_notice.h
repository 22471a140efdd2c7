// The notice on its way: before a notice is posted, the caller's name and
// the number the message will get are put on the disk in the task's
// pending-notice file (korva.ulp, korva.lcp, korva.nup, in the system
// directory, two text lines: the number in decimal and the name).  The file
// is removed once the name is in the users-notified file.  A run that died
// in between leaves it; the next run (under the message base's lock) looks in
// the base for that message, and records the caller as notified when it is
// there, so that the caller never gets the notice twice, nor misses it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korva::run {
struct RunContext;
}

namespace korva::users {

struct PendingNotice {
  std::uint16_t number = 0;
  std::string name;
};

// The notice a dead run left; nothing when there is none, or when the file
// is damaged (then it is removed).  A read failure ends the run.
[[nodiscard]] std::optional<PendingNotice> readPendingNotice(run::RunContext& ctx, const std::string& path);

// Puts the notice on the disk (replaced whole, flushed, its name synced)
// before the post begins.  A failure ends the run.
void writePendingNotice(run::RunContext& ctx, const std::string& path, const PendingNotice& notice);

// Removes the file (a missing one is not an error).
void clearPendingNotice(run::RunContext& ctx, const std::string& path);

}  // namespace korva::users
