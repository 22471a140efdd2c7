// The screen layer of a korva run: progress output on the console.  Tasks
// write to the screen only through these operations.  Texts are CP437 bytes;
// colours are PC text attributes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console.h"

namespace korva::run {

struct RunContext;

namespace colour {
inline constexpr std::uint8_t kGreen = 2;
inline constexpr std::uint8_t kRed = 4;
inline constexpr std::uint8_t kGrey = 7;
inline constexpr std::uint8_t kLightBlue = 9;
inline constexpr std::uint8_t kLightRed = 12;
inline constexpr std::uint8_t kYellow = 14;
inline constexpr std::uint8_t kWhite = 15;
inline constexpr std::uint8_t kWhiteOnBlue = 0x1F;   // outside program box
inline constexpr std::uint8_t kBlinkingWhite = 143;  // run-time error report
}  // namespace colour

// The step marker: a filled square, CP437 character 254.
inline constexpr std::string_view kStepMark = "\xFE";

// Critical sections frame each group of output under a multitasker; on this
// host there is none and they do nothing.
inline void beginCriticalSection() {}
inline void endCriticalSection() {}

// Text without a line end.
void showText(platform::Console& console, std::string_view text);
// Text and a line end.
void showLine(platform::Console& console, std::string_view text);
void setColour(platform::Console& console, std::uint8_t colour);
void clearWindow(platform::Console& console);
// 1-based column and row.
void moveCursor(platform::Console& console, int column, int row);
[[nodiscard]] int cursorColumn(const platform::Console& console);
[[nodiscard]] int cursorRow(const platform::Console& console);

// An empty line, a white step mark, then " " + text + " " in grey; the line
// is left open.
void showStep(platform::Console& console, std::string_view text);
// Writes "(" + text + ")     " at (column, row) and moves back there: counts
// items in place.
void showCounter(platform::Console& console, int column, int row, std::string_view text);
// An empty line, a white step mark, then the heading in grey, ending the
// line (the headings of tasks that count on the lines below).
void showStepLine(platform::Console& console, std::string_view heading);
// A white step mark followed by text, line left open (the start-up checks'
// headings).
void showHeading(platform::Console& console, std::string_view text);
// "Done" in white, ending the open line.
void showDone(platform::Console& console);

// Clears the window and shows the green banner line and an empty line, grey
// after it.  With system information it goes on with `operatingSystemLine`,
// "Free Memory: " + freeBytes + " bytes" and an empty line.
void showBanner(platform::Console& console, bool withSystemInfo, std::string_view operatingSystemLine,
                std::uint64_t freeBytes);

// The same operations on the run's console.
void showText(RunContext& ctx, std::string_view text);
void showLine(RunContext& ctx, std::string_view text);
void setColour(RunContext& ctx, std::uint8_t colour);
void clearWindow(RunContext& ctx);
void moveCursor(RunContext& ctx, int column, int row);
[[nodiscard]] int cursorColumn(RunContext& ctx);
[[nodiscard]] int cursorRow(RunContext& ctx);
void showStep(RunContext& ctx, std::string_view text);
void showStepLine(RunContext& ctx, std::string_view heading);
void showCounter(RunContext& ctx, int column, int row, std::string_view text);
void showHeading(RunContext& ctx, std::string_view text);
void showDone(RunContext& ctx);
// Uses ctx.operatingSystemLine and the platform's free memory.
void showBanner(RunContext& ctx, bool withSystemInfo);

}  // namespace korva::run
