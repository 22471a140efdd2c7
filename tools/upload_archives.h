// Uploads that lie in an area's directory without a listing entry, made
// with the real archivers (zip, arj, jlha), so that the tasks that add and
// convert them meet archives as sysops get them: description files in upper
// and lower case, archives inside archives, plain files described in a
// listing, a FILES.BBS and a name DOS cannot hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/board_generator.h"

namespace korva::fixture {

// Writes area n's unlisted uploads into `directory` and appends the lines
// that describe its plain files to `listing` (a FILES.BBS-type list named in
// listings.ctl).  Throws std::runtime_error when an archiver is missing or
// fails.
std::vector<UnlistedUpload> writeUnlistedUploads(std::uint32_t area, const std::filesystem::path& directory,
                                                 std::uint32_t stamp, std::string& listing);

}  // namespace korva::fixture
