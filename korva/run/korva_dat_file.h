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

// Writes back the fields this run's tasks changed, each task's together,
// over what KORVA.DAT holds now: under the lock of updateFileWhole, the file
// is read again, those fields are put in and the whole record replaces it
// (written beside it, flushed, renamed over it).  Two copies started from
// one directory so keep each other's fields.  Afterwards the run's record
// is the one saved.  A failure is logged ("! Error occured while updating "
// + path); the old file then stays.
void saveKorvaDat(RunContext& ctx);

// Takes into the run's record what other copies saved in KORVA.DAT since
// this run read or wrote it, in the fields this run has not changed.  A file
// that cannot be read or is short leaves the record as it is.
void refreshKorvaDat(RunContext& ctx);

}  // namespace korva::run
