// The file database's rows of the task table.
#pragma once

#include <array>
#include <string_view>

#include "korva/filedb/tasks.h"
#include "korva/run/task_row.h"

namespace korva::filedb {

// Each row ties a keyword to a lambda without captures, which lets the table be built at compile
// time. The second argument goes unused in all of them. ADDMSNG and IMPORTALL, XDAYS and XDAYSDL,
// and DLCOUNT and FREQCOUNT are pairs that call one function with a different flag. The size is
// written out: a row too many does not compile, but a row too few leaves an empty row at the end,
// so change the 16 along with the rows.
inline constexpr std::array<run::TaskRow, 16> kTaskRows{{
    {"RESTORE", [](RunContext& ctx, std::string_view) { runRestore(ctx); }},
    {"KILLORP", [](RunContext& ctx, std::string_view) { runKillOrphans(ctx); }},
    {"ADDMSNG", [](RunContext& ctx, std::string_view) { runAddMissing(ctx, false); }},
    {"IMPORTALL", [](RunContext& ctx, std::string_view) { runAddMissing(ctx, true); }},
    {"XDAYS", [](RunContext& ctx, std::string_view) { runKillAged(ctx, false); }},
    {"XDAYSDL", [](RunContext& ctx, std::string_view) { runKillAged(ctx, true); }},
    {"COMMENT", [](RunContext& ctx, std::string_view) { runComment(ctx); }},
    {"BAK", [](RunContext& ctx, std::string_view) { runBak(ctx); }},
    {"KILLOLD", [](RunContext& ctx, std::string_view) { runKillOld(ctx); }},
    {"ADDHEAD", [](RunContext& ctx, std::string_view) { runAddHeaders(ctx); }},
    {"ABC", [](RunContext& ctx, std::string_view) { runAbc(ctx); }},
    {"DLCOUNT", [](RunContext& ctx, std::string_view) { runDownloadCount(ctx, false); }},
    {"FREQCOUNT", [](RunContext& ctx, std::string_view) { runDownloadCount(ctx, true); }},
    {"REARC", [](RunContext& ctx, std::string_view) { runRearchive(ctx); }},
    {"PACK", [](RunContext& ctx, std::string_view) { runPack(ctx); }},
    {"KILLHEAD", [](RunContext& ctx, std::string_view) { runKillHeaders(ctx); }},
}};

}  // namespace korva::filedb
