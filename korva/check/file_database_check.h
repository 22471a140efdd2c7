// The checks of one file area's database and its directory.
#pragma once

#include <string_view>

#include "korva/check/check_report.h"
#include "korva/radata/file_area_record.h"
#include "korva/radata/file_database.h"

namespace korva::check {

// Checks area n (whose FILES.RA record is `area`): the three files hold
// whole records, the index matches the header file record by record, every
// description lies inside the description file and ends within the window,
// names are safe, listed files are present and unlisted ones counted, and no
// temporary of a dead copy is left.  With repair, a wrong index is rebuilt
// from the header file and dead copies' temporaries are removed.  An
// unlisted archive of `rearchiveType` (REARC's type, "ARJ") beside a listed
// archive of the same name and another type is reported as what a REARC
// that did not finish leaves (REARC will not convert the listed one then).
void checkFileArea(const radata::FileDatabaseSite& site, unsigned n, const radata::FileAreaRecord& area,
                   bool repair, CheckReport& report, std::string_view rearchiveType = {});

}  // namespace korva::check
