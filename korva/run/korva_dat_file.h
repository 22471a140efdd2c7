// Reading and writing KORVA.DAT in the start directory.
#pragma once

#include <string>

namespace korva::run {

struct RunContext;

// withBackslash(startDirectory) + "KORVA.DAT".
[[nodiscard]] std::string korvaDatPath(const RunContext& ctx);

// Reads the record; a missing file, or one shorter than a record, is created
// with a record of zeros (logged "Initializing " + path, shown on the
// console).  A failure to create it ends the run (DosError).
void loadKorvaDat(RunContext& ctx);

// Writes the record back: to a temporary file of its own beside it (a new
// name for every save), then renamed over it, so neither a failure nor a
// second copy saving at the same moment leaves a damaged KORVA.DAT.  A failure is logged
// ("! Error occured while updating " + path); the old file then stays.
void saveKorvaDat(RunContext& ctx);

}  // namespace korva::run
