// The user upkeep tasks.
#pragma once

namespace korva::run {
struct RunContext;
}

namespace korva::users {
using run::RunContext;

void runClean(RunContext& ctx);  // CLEAN

}  // namespace korva::users
