// The end of a run that a second termination request stops at once.
//
// The first request ends the run between two tasks through the normal end.
// The second ends it where it stands: the task that runs is abandoned (an
// area rebuild in flight included: its commit keeps every area wholly old
// or new, and start-up recovery finishes it or rolls it back and removes
// its work files), the outside program that runs gets the SIGTERM passed
// on, the activity log gets "! Run ended at once on a second termination
// request" and its end lines and is merged into korvaLogFile, and the
// process ends with platform::kEndedAtOnceExitCode.  KORVA.DAT keeps what
// the last finished run saved; locks go with the process.
#pragma once

#include <string_view>

namespace korva::run {

struct RunContext;

inline constexpr std::string_view kEndedAtOnceLine = "! Run ended at once on a second termination request";

// While it lives, an end at once finishes the log of `ctx` as above.  Made
// once per run, right after the run context, and gone before it.
class AtOnceEndArming {
 public:
  explicit AtOnceEndArming(RunContext& ctx);
  ~AtOnceEndArming();
  AtOnceEndArming(const AtOnceEndArming&) = delete;
  AtOnceEndArming& operator=(const AtOnceEndArming&) = delete;

 private:
  RunContext& ctx_;
};

}  // namespace korva::run
