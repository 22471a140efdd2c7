// The user upkeep's rows of the task table.
#pragma once

#include <array>
#include <string_view>

#include "korva/run/task_row.h"
#include "korva/users/tasks.h"

namespace korva::users {

// Binds four task names to the calls that run them; the three notice rows share runNotice and
// differ in the NoticeKind they pass, and no row uses its string_view argument.
inline constexpr std::array<run::TaskRow, 4> kTaskRows{{
    {"CLEAN", [](RunContext& ctx, std::string_view) { runClean(ctx); }},
    {"UPLOAD", [](RunContext& ctx, std::string_view) { runNotice(ctx, NoticeKind::kUpload); }},
    {"CARRIER", [](RunContext& ctx, std::string_view) { runNotice(ctx, NoticeKind::kCarrier); }},
    {"NEWUSER", [](RunContext& ctx, std::string_view) { runNotice(ctx, NoticeKind::kNewUser); }},
}};

}  // namespace korva::users
