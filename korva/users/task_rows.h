// The user upkeep's rows of the task table.
#pragma once

#include <array>
#include <string_view>

#include "common/keyword_catalogue.h"
#include "korva/run/task_row.h"
#include "korva/users/tasks.h"

namespace korva::users {

// Ties four task keywords to the functions that carry them out. The lambdas ignore their text
// argument, and the three notice rows share runNotice, differing only in the NoticeKind they pass.
inline constexpr std::array<run::TaskRow, 4> kTaskRows{{
    {keyword::kClean, [](RunContext& ctx, std::string_view) { runClean(ctx); }},
    {keyword::kUpload, [](RunContext& ctx, std::string_view) { runNotice(ctx, NoticeKind::kUpload); }},
    {keyword::kCarrier, [](RunContext& ctx, std::string_view) { runNotice(ctx, NoticeKind::kCarrier); }},
    {keyword::kNewUser, [](RunContext& ctx, std::string_view) { runNotice(ctx, NoticeKind::kNewUser); }},
}};

}  // namespace korva::users
