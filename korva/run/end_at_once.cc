/*
 * Ties the handler for an end at once to a guard object's lifetime: construction installs it,
 * destruction puts an empty one in its place.
 */
#include "korva/run/end_at_once.h"

#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"

namespace korva::run {

AtOnceEndArming::AtOnceEndArming(RunContext& ctx) : ctx_(ctx) {
  ctx_.platform.stop.setAtOnceEnd([&ctx](platform::FileSystem& files) {
    endActivityLogAtOnce(ctx, files, kEndedAtOnceLine);
    return platform::kEndedAtOnceExitCode;
  });
}

// The handler refers to ctx, so it must go before ctx does.
AtOnceEndArming::~AtOnceEndArming() { ctx_.platform.stop.setAtOnceEnd({}); }

}  // namespace korva::run
