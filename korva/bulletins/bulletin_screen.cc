#include "korva/bulletins/bulletin_screen.h"

#include <string>

#include "korva/frame/run_context.h"
#include "korva/frame/screen.h"

namespace korva::bulletins {

ScreenMark showGeneratingStep(frame::RunContext& ctx, std::string_view title) {
  frame::beginCriticalSection();
  frame::showLine(ctx, "");
  frame::setColour(ctx, frame::colour::kWhite);
  frame::showText(ctx, frame::kStepMark);
  frame::setColour(ctx, frame::colour::kGrey);
  frame::showLine(ctx, " Generating " + std::string(title) + " Bulletin");
  frame::endCriticalSection();
  return cursorMark(ctx);
}

void showAtMark(frame::RunContext& ctx, const ScreenMark& mark, std::string_view text) {
  frame::beginCriticalSection();
  frame::moveCursor(ctx, mark.column, mark.row);
  frame::setColour(ctx, frame::colour::kGrey);
  frame::showText(ctx, text);
  frame::endCriticalSection();
}

void showCountAt(frame::RunContext& ctx, const ScreenMark& mark, unsigned n) {
  frame::showCounter(ctx, mark.column, mark.row, std::to_string(n));
}

ScreenMark cursorMark(frame::RunContext& ctx) { return {frame::cursorColumn(ctx), frame::cursorRow(ctx)}; }

}  // namespace korva::bulletins
