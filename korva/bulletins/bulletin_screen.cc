/*
 * Shows a task's step and lets later output return to the same place. showMarkedStep and
 * showGeneratingStep return a mark, which showAtMark and showCountAt take to write there again.
 */
#include "korva/bulletins/bulletin_screen.h"

#include <string>

#include "korva/run/run_context.h"
#include "korva/run/screen.h"

namespace korva::bulletins {

ScreenMark showMarkedStep(run::RunContext& ctx, std::string_view text) {
  run::beginCriticalSection();
  run::showLine(ctx, "");
  run::setColour(ctx, run::colour::kWhite);
  run::showText(ctx, run::kStepMark);
  run::setColour(ctx, run::colour::kGrey);
  run::showLine(ctx, text);
  run::endCriticalSection();
  // Taken after the last output, so the mark is where the cursor rests once the step is shown.
  return cursorMark(ctx);
}

ScreenMark showGeneratingStep(run::RunContext& ctx, std::string_view title) {
  return showMarkedStep(ctx, " Generating " + std::string(title) + " Bulletin");
}

void showAtMark(run::RunContext& ctx, const ScreenMark& mark, std::string_view text) {
  // showText takes neither position nor colour, so the three calls must stay together.
  run::beginCriticalSection();
  run::moveCursor(ctx, mark.column, mark.row);
  run::setColour(ctx, run::colour::kGrey);
  run::showText(ctx, text);
  run::endCriticalSection();
}

void showCountAt(run::RunContext& ctx, const ScreenMark& mark, unsigned n) {
  run::showCounter(ctx, mark.column, mark.row, std::to_string(n));
}

ScreenMark cursorMark(run::RunContext& ctx) { return {run::cursorColumn(ctx), run::cursorRow(ctx)}; }

}  // namespace korva::bulletins
