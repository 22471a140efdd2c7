/*
 * Writes the run's console output in two layers: the overloads taking a console do the work, and
 * those taking a run context pass on its console. The step, counter, heading and done routines
 * build one visible unit from several console calls and hold the critical section around them. The
 * banner and the single-call routines do not take it. Colour and cursor position stay as the last
 * call left them, so what follows on the screen depends on the order of calls.
 */
#include "korva/run/screen.h"

#include <string>

#include "korva/run/run_context.h"

namespace korva::run {

void showText(platform::Console& console, std::string_view text) { console.write(text); }

void showLine(platform::Console& console, std::string_view text) {
  console.write(text);
  console.newLine();
}

void setColour(platform::Console& console, std::uint8_t c) { console.setColour(c); }

void clearWindow(platform::Console& console) { console.clear(); }

void moveCursor(platform::Console& console, int column, int row) { console.moveCursor(column, row); }

int cursorColumn(const platform::Console& console) { return console.cursorColumn(); }

int cursorRow(const platform::Console& console) { return console.cursorRow(); }

// The line is left open and grey, so the caller's next text follows on it after the closing blank.
void showStep(platform::Console& console, std::string_view text) {
  beginCriticalSection();
  showLine(console, "");
  setColour(console, colour::kWhite);
  showText(console, kStepMark);
  setColour(console, colour::kGrey);
  showText(console, " " + std::string(text) + " ");
  endCriticalSection();
}

// Unlike showStep, this ends the line and adds no blanks, so a gap after the mark must come with
// the heading.
void showStepLine(platform::Console& console, std::string_view heading) {
  beginCriticalSection();
  showLine(console, "");
  setColour(console, colour::kWhite);
  showText(console, kStepMark);
  setColour(console, colour::kGrey);
  showLine(console, heading);
  endCriticalSection();
}

// The five blanks wipe what a longer earlier text left behind: "(7)" with its blanks covers 8
// columns, enough to clear "(1000)". The cursor then returns to the start, so later output
// overwrites the counter unless the caller moves it.
void showCounter(platform::Console& console, int column, int row, std::string_view text) {
  beginCriticalSection();
  moveCursor(console, column, row);
  showText(console, "(" + std::string(text) + ")     ");
  moveCursor(console, column, row);
  endCriticalSection();
}

// Starts no new line and leaves the line open in white; loadKorvaDat passes a text with its own
// blanks and lets showDone end the line.
void showHeading(platform::Console& console, std::string_view text) {
  beginCriticalSection();
  setColour(console, colour::kWhite);
  showText(console, kStepMark);
  showText(console, text);
  endCriticalSection();
}

// White stays set afterwards, so a caller that wants grey text next must set it, as loadKorvaDat
// does.
void showDone(platform::Console& console) {
  beginCriticalSection();
  setColour(console, colour::kWhite);
  showLine(console, "Done");
  endCriticalSection();
}

void showBanner(platform::Console& console, bool withSystemInfo, std::string_view operatingSystemLine,
                std::uint64_t freeBytes) {
  clearWindow(console);
  setColour(console, colour::kGreen);
  showLine(console, "Korva Toolkit 2.10 22-Apr-93 * For Use With RemoteAccess 2.00");
  showLine(console, "");
  setColour(console, colour::kGrey);
  // The system line and freeBytes are used only here; without the flag both are ignored.
  if (withSystemInfo) {
    showLine(console, operatingSystemLine);
    showLine(console, "Free Memory: " + std::to_string(freeBytes) + " bytes");
    showLine(console, "");
  }
}

// ctx.console() yields a Console, which selects the other overload, so these calls do not recurse.
void showText(RunContext& ctx, std::string_view text) { showText(ctx.console(), text); }
void showLine(RunContext& ctx, std::string_view text) { showLine(ctx.console(), text); }
void setColour(RunContext& ctx, std::uint8_t c) { setColour(ctx.console(), c); }
void clearWindow(RunContext& ctx) { clearWindow(ctx.console()); }
void moveCursor(RunContext& ctx, int column, int row) { moveCursor(ctx.console(), column, row); }
int cursorColumn(RunContext& ctx) { return cursorColumn(ctx.console()); }
int cursorRow(RunContext& ctx) { return cursorRow(ctx.console()); }
void showStep(RunContext& ctx, std::string_view text) { showStep(ctx.console(), text); }
void showStepLine(RunContext& ctx, std::string_view heading) { showStepLine(ctx.console(), heading); }
void showCounter(RunContext& ctx, int column, int row, std::string_view text) {
  showCounter(ctx.console(), column, row, text);
}
void showHeading(RunContext& ctx, std::string_view text) { showHeading(ctx.console(), text); }
void showDone(RunContext& ctx) { showDone(ctx.console()); }
void showBanner(RunContext& ctx, bool withSystemInfo) {
  // Free memory is queried even when withSystemInfo is false.
  showBanner(ctx.console(), withSystemInfo, ctx.operatingSystemLine, ctx.platform.environment.freeMemory());
}

}  // namespace korva::run
