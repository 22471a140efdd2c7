/*
 * Carries out the maintenance lists, text files whose lines name a directory and a command to run
 * in it. runMaintenanceKeyword runs one list on request, and runScheduledMaintenance runs those
 * that the configuration and the date call for. Both end in runControlFile, which moves the
 * current directory from line to line and sets it back to the start directory at the end, because
 * that directory is shared with the rest of the run.
 */
#include "korva/external/control_files.h"

#include "common/configuration.h"
#include "common/keyword_catalogue.h"
#include "common/text.h"
#include "korva/external/scan_verdict.h"
#include "korva/external/tasks.h"
#include "korva/outside/runner.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"

namespace korva::external {
namespace {

constexpr std::size_t kTagLength = 8;

}  // namespace

std::optional<ControlLine> parseControlLine(std::string_view line) {
  const std::string text = trimLeft(line);
  // A semicolon drops the line wherever it stands, not only at the start.
  if (text.find(';') != std::string::npos) return std::nullopt;
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return ControlLine{withoutBackslash(text), text};
  return ControlLine{withoutBackslash(text.substr(0, blank)), trimLeft(text.substr(blank + 1))};
}

// The name is cut at its first dot and then to eight characters, so C:\RA\daily.ctl gives DAILY.
std::string controlFileTag(std::string_view path) {
  std::string name = fileNamePart(path);
  if (const std::size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  return upperCase(name.substr(0, kTagLength));
}

MaintenanceDays maintenanceDaysOf(const DateTime& today) {
  // Day 0 of the count (1 January 1970) was a Thursday.
  const long weekday = (run::dayNumber(today.year, today.month, today.day) % 7 + 11) % 7;
  // Weekday 0 is Sunday: day 0 gives (0 + 11) % 7 = 4, a Thursday, and day 3 gives 14 % 7 = 0, the
  // Sunday after it. Weekly work is thus due on Sundays, monthly work on the first.
  return {weekday == 0, today.day == 1};
}

void runControlFile(RunContext& ctx, std::string_view path) {
  const std::string tag = "(" + controlFileTag(path) + ")";
  auto in = run::openTextLogged(ctx, path, "! " + tag + " File Not Found - " + std::string(path));
  if (!in) return;
  std::string line;
  while (in->readLine(line)) {
    const auto parsed = parseControlLine(line);
    if (!parsed) continue;
    // If the directory cannot be entered, the command is skipped, since it would otherwise run in
    // whatever directory the line before had left.
    if (!parsed->directory.empty() && !ctx.files().changeDirectory(parsed->directory)) {
      run::logLine(ctx, "! " + tag + " Could not change to directory " + parsed->directory);
      continue;
    }
    // The sysop's own command goes to the command processor as written, in
    // the directory the system has just entered; the directory itself never
    // reaches the shell.
    // A line that runs the virus scanner is a scan: its exit code is the
    // scanner's verdict on the line.
    if (isScannerProgram(ctx, parsed->command))
      (void)judgeScan(ctx, tag, "\"" + parsed->command + "\"",
                      runCommandLine(ctx, tag, parsed->command, Errorlevels::kVerdict));
    else
      (void)runCommandLine(ctx, tag, parsed->command);
    run::logLine(ctx, tag + " \"" + parsed->command + "\" executed");
  }
  in->close();
  // Relative file names elsewhere count on the start directory, so a failure here throws instead
  // of being logged.
  ctx.files().changeDirectory(ctx.startDirectory).orThrow("external/control_files:back-to-start");
  run::logLine(ctx, tag + " Maintenance complete");
}

// Neither the configuration's switches nor the date are asked here. A keyword other than daily and
// weekly is taken as monthly.
void runMaintenanceKeyword(RunContext& ctx, std::string_view keyword) {
  const std::string_view heading = keyword == keyword::kDaily    ? " Performing daily maintenance..."
                                   : keyword == keyword::kWeekly ? " Performing weekly maintenance..."
                                                                 : " Performing monthly maintenance...";
  const std::string_view file = keyword == keyword::kDaily    ? "daily.ctl"
                                : keyword == keyword::kWeekly ? "weekly.ctl"
                                                              : "monthly.ctl";
  run::showStepLine(ctx, heading);
  runControlFile(ctx, withBackslash(ctx.configuration.systemPath.text()) + std::string(file));
}

void runScheduledMaintenance(RunContext& ctx) {
  // The date is taken once, so a list that runs past midnight does not change which of the later
  // ones are due.
  const MaintenanceDays days = maintenanceDaysOf(ctx.platform.clock.now());
  const std::string systemPath = withBackslash(ctx.configuration.systemPath.text());
  const ConfigurationRecord& c = ctx.configuration;
  struct Scheduled {
    bool due;
    const char* file;
    const char* heading;
  };
  // The lists run in this order; on a Sunday that is the first of a month, all three can be due.
  const Scheduled lists[] = {
      {c.runDaily != 0, "daily.ctl", "Performing Daily Maintenance"},
      {c.runWeekly != 0 && days.weekly, "weekly.ctl", "Performing Weekly Maintenance"},
      {c.runMonthly != 0 && days.monthly, "monthly.ctl", "Performing Monthly Maintenance"},
  };
  for (const Scheduled& list : lists) {
    const std::string path = systemPath + list.file;
    // A list that does not exist is passed over here without a log line, whereas runControlFile
    // would log it as not found.
    if (!list.due || !ctx.files().exists(path)) continue;
    run::showStep(ctx, list.heading);
    runControlFile(ctx, path);
  }
}

}  // namespace korva::external
