// KILLOLD: files that an arriving .TIC ticket says it replaces are deleted
// from the directory of the ticket's area, as the ticket processor's
// configuration names it.  A ticket comes from outside, so its replaced name
// is taken as a pattern of one directory only: a drive, a directory part,
// ".." or a pattern that matches every name is refused, and only regular
// files in that directory are deleted.
#include <string>

#include "common/configuration.h"
#include "common/text.h"
#include "korva/filedb/ticket.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/filedb/tasks.h"

namespace korva::filedb {

void runKillOld(RunContext& ctx) {
  run::showStep(ctx, "Searching For Inbound .TICs And Killing Old Files");
  const std::string ticDirectory = ctx.configuration.ticDirectory.text();
  const std::string configPath = ctx.configuration.ticConfigFile.text();
  std::uint32_t count = 0;
  auto tickets = ctx.files().find(run::withBackslash(ticDirectory) + "*.tic", platform::attr::kArchive);
  if (tickets) {
    for (const auto& entry : tickets.value()) {
      if (entry.attributes & platform::attr::kDirectory) continue;
      auto ticket = run::openTextLogged(ctx, run::withBackslash(ticDirectory) + entry.name,
                                          "! (KILLOLD) Error opening " + ticDirectory + entry.name);
      if (!ticket) continue;
      const TicketReplacement wanted = readTicket([&](std::string& line) { return ticket->readLine(line); });
      ticket->close();
      if (wanted.replacedName.empty()) continue;
      if (const auto refusal = refusalOfReplacedName(wanted.replacedName)) {
        run::logLine(ctx, "! (KILLOLD) " + entry.name + ": replaced name " + wanted.replacedName +
                                " refused, " + *refusal);
        continue;
      }
      if (wanted.areaTag.empty()) continue;
      auto config = run::openTextLogged(ctx, configPath, "! (KILLOLD) Error opening " + configPath);
      if (!config) continue;
      const auto directory =
          findAreaDirectory([&](std::string& line) { return config->readLine(line); }, wanted.areaTag);
      config->close();
      if (!directory) continue;
      auto matches = ctx.files().find(*directory + wanted.replacedName, platform::attr::kArchive);
      if (!matches) continue;
      for (const auto& file : matches.value()) {
        if (file.attributes & (platform::attr::kDirectory | platform::attr::kVolume)) continue;
        if (ctx.files().remove(*directory + file.name).ok()) ++count;
      }
    }
  }
  if (count == 1)
    run::logLine(ctx, "(KILLOLD) 1 File being replaced by inbound .TIC killed");
  else
    run::logLine(ctx,
                   "(KILLOLD) " + std::to_string(count) + " Files being replaced by inbound .TICs killed");
}

}  // namespace korva::filedb
