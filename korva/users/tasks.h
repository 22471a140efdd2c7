// The user upkeep tasks: CLEAN and the notices to callers.
#pragma once

namespace korva::run {
struct RunContext;
}

namespace korva::users {
using run::RunContext;

void runClean(RunContext& ctx);  // CLEAN

// The notices to callers: UPLOAD (uploaded a file), CARRIER (lost carrier),
// NEWUSER (registered as a new user).
enum class NoticeKind { kUpload, kCarrier, kNewUser };
void runNotice(RunContext& ctx, NoticeKind kind);

}  // namespace korva::users
