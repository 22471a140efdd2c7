// The checks of the Hudson message base: the three index-type files hold the
// same number of whole records that describe the same messages, every
// header's text lies inside the text file, numbers rise, and the counters of
// MSGINFO.BBS agree with the index.
#pragma once

#include <string>

#include "korva/check/check_report.h"
#include "platform/file_system.h"

namespace korva::check {

// `directory` is the message base directory (ends in "\").  With repair,
// MSGIDX.BBS is rebuilt from MSGHDR.BBS where they disagree, the index-type
// files are cut back to their common whole-record count and the counters
// recomputed from the index, under the base's region lock on MSGINFO.BBS.
void checkMessageBase(platform::FileSystem& files, const std::string& directory, bool repair,
                      CheckReport& report);

}  // namespace korva::check
