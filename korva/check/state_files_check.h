// The checks of the user file, the configuration's paths and korva's own
// state files: whole records and the sizes their layouts give.
#pragma once

#include <string>

#include "common/configuration.h"
#include "korva/check/check_report.h"
#include "platform/file_system.h"

namespace korva::check {

// `messageBase` holds USERS.BBS; KORVA.DAT and KORVA.LGM are looked for in
// the current directory (korva's start directory), KORVA.MSG, KORVA.SCN,
// KORVA.CMT and KORVA.ALM in the system directory.
void checkStateFiles(platform::FileSystem& files, const ConfigurationRecord& configuration,
                     const std::string& messageBase, CheckReport& report);

}  // namespace korva::check
