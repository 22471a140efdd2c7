// The start-up check of the random menus control file: MENSCR.CTL in the
// system directory is put into the shape that SWITCH reads (no empty lines,
// no lines beginning with a blank, ending with a line "-").
#pragma once

namespace korva::run {
struct RunContext;
}

namespace korva::external {

void checkControlFiles(run::RunContext& ctx);

}  // namespace korva::external
