/*
 * Tells the sysop of a scan that went wrong, in two forms: a virus reported by the scanner, and an
 * archive that repeatedly could not be scanned. Both set the run's exit code, post a message
 * through a short-lived text file and then write a "!!!" line to the log. Only the virus form also
 * puts the file on the alarm list.
 */
#include "korva/external/virus_alarm.h"

#include <string>

#include "korva/messages/post_message.h"
#include "korva/outside/alarm_list.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"

namespace korva::external {

namespace {

// Posts the lines to the sysop through a message text beside the program's
// files, which goes again afterwards.
void postToSysop(run::RunContext& ctx, const std::string& line, std::string_view subject) {
  // The drawn number gives names from korva0.VIR to korva998.VIR.
  const std::string textPath = run::joinPath(ctx.configuration.systemPath.text(),
                                             "korva" + std::to_string(run::drawNumber(ctx, 999)) + ".VIR");
  {
    // The inner block ends the text file's life before the message base is given its path, so the
    // lines are complete on file by then. A failed create throws, and nothing is posted.
    auto text = run::TextFile::create(ctx.files(), textPath).orThrow("external/virus_alarm:create-text");
    text.writeLine(line);
    text.writeLine("");
    text.writeLine("--- KORVA 2.10");
    text.close();
  }
  (void)messages::postMessage(ctx, textPath, ctx.configRa.sysopName.text(), "KORVA 2.10", subject,
                              ctx.configuration.postArea & 0xFF);
  (void)ctx.files().remove(textPath);
}

}  // namespace

void raiseVirusAlarm(run::RunContext& ctx, std::string_view tag, std::string_view target,
                     std::uint16_t errorLevel) {
  // Set before the post, which can throw, so the exit code does not depend on the message getting
  // through.
  ctx.exitCode = 1;
  postToSysop(ctx,
              "At " + run::timeText(ctx) + " on " + run::dateText(ctx) + ", " +
                  std::string(ctx.configuration.virusScanner.text()) + " returned errorlevel " +
                  std::to_string(errorLevel) + ", indicating a possible virus was found in " +
                  std::string(target),
              "Possible virus found");
  run::logLine(ctx, "!!! " + std::string(tag) + " " + std::string(target) + " CONTAINS A VIRUS");
  // Kept on record, so that no task repacks or stamps the archive before
  // the sysop has looked at it.
  if (ctx.files().exists(target)) recordAlarm(ctx, target);
}

void raiseUnscannedAlarm(run::RunContext& ctx, std::string_view tag, std::string_view archive,
                         unsigned nights, std::string_view why) {
  // The archive is not put on the alarm list here: nothing was found in it, it merely remains
  // unjudged.
  ctx.exitCode = 1;
  postToSysop(ctx,
              "At " + run::timeText(ctx) + " on " + run::dateText(ctx) + ", " + std::string(archive) +
                  " could not be scanned for viruses, for the " + std::to_string(nights) +
                  " nights counted: " + std::string(why),
              "Archive not scanned");
  run::logLine(ctx, "!!! " + std::string(tag) + " " + std::string(archive) + " could not be scanned on " +
                        std::to_string(nights) + " nights - " + std::string(why));
}

}  // namespace korva::external
