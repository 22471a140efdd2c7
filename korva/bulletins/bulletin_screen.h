// Screen output of the bulletin tasks: the "Generating ... Bulletin" step and
// the progress texts shown in place under it.
#pragma once

#include <string_view>

namespace korva::run {
struct RunContext;
}

namespace korva::bulletins {

struct ScreenMark {
  int column = 1;
  int row = 1;
};

// An empty line, a white "■", then in grey " Generating " + title +
// " Bulletin"; the cursor goes to the next line, whose position is returned.
[[nodiscard]] ScreenMark showGeneratingStep(run::RunContext& ctx, std::string_view title);

// An empty line, a white "■", then `text` in grey (given with its leading
// blank); the cursor goes to the next line, whose position is returned.
[[nodiscard]] ScreenMark showMarkedStep(run::RunContext& ctx, std::string_view text);

// Writes text at the mark (in grey) and leaves the cursor behind it.
void showAtMark(run::RunContext& ctx, const ScreenMark& mark, std::string_view text);

// showCounter with n at the mark.
void showCountAt(run::RunContext& ctx, const ScreenMark& mark, unsigned n);

// The position of the cursor now.
[[nodiscard]] ScreenMark cursorMark(run::RunContext& ctx);

}  // namespace korva::bulletins
