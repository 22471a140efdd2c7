// SWITCH: MENSCR.CTL in the system directory lists groups, each a header
// line "-" + target followed by its candidates; for each group one
// candidate, drawn at random, is copied over the target.  The start-up check
// has already left the file without empty lines and lines beginning with a
// blank, ended by a line "-".
#include <string>
#include <vector>

#include "common/path_text.h"
#include "korva/external/tasks.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"

namespace korva::external {
namespace {

constexpr std::size_t kLineCapacity = 85;
constexpr std::size_t kMaxCandidates = 50;

bool namesAFile(RunContext& ctx, const std::string& path) {
  auto found = ctx.files().find(path, platform::attr::kArchive);
  return found.ok() && !found->empty();
}

void showCopy(RunContext& ctx, const std::string& candidate, const std::string& target) {
  run::beginCriticalSection();
  run::setColour(ctx, run::colour::kWhite);
  run::showText(ctx, "Copying ");
  run::setColour(ctx, run::colour::kLightBlue);
  run::showText(ctx, candidate);
  run::setColour(ctx, run::colour::kWhite);
  run::showText(ctx, " ----> ");
  run::setColour(ctx, run::colour::kLightBlue);
  run::showLine(ctx, target);
  run::setColour(ctx, run::colour::kGrey);
  run::endCriticalSection();
}

}  // namespace

void switchMenus(RunContext& ctx) {
  const std::string controlFile = withBackslash(ctx.configuration.systemPath.text()) + "MENSCR.CTL";
  auto in = run::openTextLogged(ctx, controlFile, "! (SWITCH) Error opening " + controlFile);
  if (!in) return;

  run::beginCriticalSection();
  run::showLine(ctx, "");
  run::setColour(ctx, run::colour::kWhite);
  run::showText(ctx, run::kStepMark);
  run::setColour(ctx, run::colour::kGrey);
  run::showLine(ctx, " Picking Random Menus/Textfiles:");
  run::endCriticalSection();

  std::string line;
  bool more = in->readLine(line, kLineCapacity);
  // Lines before the first header belong to no group.
  while (more && !line.starts_with("-")) more = in->readLine(line, kLineCapacity);

  while (more && line.starts_with("-") && line != "-") {
    const std::string target = line.substr(1);
    std::vector<std::string> candidates;
    for (more = in->readLine(line, kLineCapacity); more && !line.starts_with("-");
         more = in->readLine(line, kLineCapacity)) {
      // Lines past the 50th candidate take no part in the pick.
      if (line.starts_with(" ") || candidates.size() == kMaxCandidates) continue;
      candidates.push_back(line);
    }
    if (candidates.empty()) {
      run::logLine(ctx, "! (SWITCH) No candidates for " + target);
      continue;
    }
    const std::string& candidate =
        candidates[run::drawNumber(ctx, static_cast<std::uint32_t>(candidates.size()))];
    if (!namesAFile(ctx, candidate)) {
      run::logLine(ctx, "! (SWITCH) Error: Could not locate " + candidate);
      in->close();
      return;
    }
    showCopy(ctx, candidate, target);
    // The copy goes through a temporary file beside the target and a rename,
    // so a node never shows a half-copied screen.
    if (const platform::DosStatus copied = run::copyFile(ctx.files(), candidate, target, false); !copied)
      run::logLine(ctx, "! (SWITCH) Error copying " + candidate + " to " + target + " - Error code " +
                            std::to_string(copied.code()));
  }
  in->close();
  run::logLine(ctx, "(SWITCH) Random Textfiles/Menus Picked And Copied");
}

}  // namespace korva::external
