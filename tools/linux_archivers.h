// The archiver settings for Debian's programs, which the generated boards,
// the demo and the tests use (the configuration file's own defaults name
// the DOS programs).  The README shows the same table.
#pragma once

#include <string_view>

namespace korva {
struct ConfigurationRecord;
}

namespace korva::fixture {

// Sets the seven archiver entries (in the configuration's order ARC, PAK,
// ZOO, ZIP, LZH, ARJ, SQZ):
//   ARC  arc "a" / arc "xo"
//   ZIP  zip "-q -j" / unzip "-o -qq -j -C"
//   LZH  jlha "aq" / lhasa "eqfi"
//   ARJ  arj "a -y -e" / arj "e -y"
//   PAK, ZOO, SQZ: emptied (Debian has no programs for them): korva takes
//   them as not configured, warns about nothing at start-up and has a task
//   that needs one log that the type has no archiver.
void setLinuxArchivers(ConfigurationRecord& record);

// The virus scanner setting for ClamAV: "clamscan" with
// "--no-summary --infected" (the databases freshclam keeps).
void setClamavScanner(ConfigurationRecord& record);

}  // namespace korva::fixture
