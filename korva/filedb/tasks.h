// The file database tasks.  Each opens the files it needs, does its work on
// every area its area map includes, logs a summary line and closes its files
// before it returns; a failure it expects is logged and the task returns.
#pragma once

namespace korva::run {
struct RunContext;
}

namespace korva::filedb {
using run::RunContext;

void runRestore(RunContext& ctx);                           // RESTORE
void runBak(RunContext& ctx);                               // BAK
void runKillAged(RunContext& ctx, bool onlyNotDownloaded);  // XDAYS (false), XDAYSDL (true)
void runKillOld(RunContext& ctx);                           // KILLOLD
void runAddHeaders(RunContext& ctx);                        // ADDHEAD
void runAbc(RunContext& ctx);                               // ABC
void runDownloadCount(RunContext& ctx, bool fileRequests);  // DLCOUNT (false), FREQCOUNT (true)
void runPack(RunContext& ctx);                              // PACK
void runKillHeaders(RunContext& ctx);                       // KILLHEAD
void runKillOrphans(RunContext& ctx);                       // KILLORP
void runAddMissing(RunContext& ctx, bool importAll);        // ADDMSNG (false), IMPORTALL (true)
void runComment(RunContext& ctx);                           // COMMENT
void runRearchive(RunContext& ctx);                         // REARC

}  // namespace korva::filedb
