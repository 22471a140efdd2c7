// ADDMSNG and IMPORTALL on one area.  Both write the area's files anew
// through radata::AreaRebuild, so an area is replaced whole or not at all.
#pragma once

#include <cstdint>
#include <string_view>

#include "korva/filedb/area_rebuilds.h"
#include "korva/filedb/file_descriptions.h"
#include "korva/radata/description_window.h"
#include "korva/radata/file_database.h"

namespace korva::filedb {

enum class MissingFilesResult {
  kRebuilt,
  kUnchanged,    // nothing to add: the area's files were not touched
  kInUse,        // the description file is held open by another program
  kDamaged,      // the header file is not a whole number of records
  kNoDirectory,  // the area's directory cannot be listed
};

// The names never added: the area's own listing files and work file.
[[nodiscard]] bool isExcludedName(std::string_view name);

// ADDMSNG on area n: every plain file of `directory` whose name no entry of
// the area has (without regard to letter case) is added at the end, under
// its name in capitals, with its size and date, uploader "KORVA", upload
// date `now` and the description `describe` gives (blanks at both ends
// removed), in the order of the names.  A host name that is not a DOS 8.3
// name is not added; it gets the line "! (ADDMSNG) Skipping <name> - not a
// DOS file name".  The records and descriptions already there are carried
// byte for byte; the new ones get index records with zero checksums.
MissingFilesResult addMissingFiles(const radata::FileDatabaseSite& site, unsigned area,
                                   std::string_view directory, const DescribeFile& describe,
                                   std::uint32_t now, const LogSink& log);

// IMPORTALL on area n: every file entry whose file `describe` finds a real
// description for gets it; every other record keeps its own (a header line
// always does, and so does an entry whose new text is empty or contains the
// non-blank `missingDescription`).  The description file is written anew and
// the index by name.
MissingFilesResult importDescriptions(const radata::FileDatabaseSite& site, unsigned area,
                                      std::string_view directory, const DescribeFile& describe,
                                      std::string_view missingDescription, radata::DescriptionWindow& window,
                                      const LogSink& log);

}  // namespace korva::filedb
