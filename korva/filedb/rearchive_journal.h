// The journal of one conversion of REARC, HDR\FDB<n>.RCJ beside the area's
// header file: the record's place and the old and new archive names.  It is
// on the disk before the archiver makes the new archive and goes only after
// the record names the new archive and the old one is gone (or after a
// failed conversion removed what it made).  So a run that dies in between
// leaves the journal, and the next start settles the conversion before any
// task reads the area:
//
//   - the record names the new archive (it was checked sound before the
//     record was written): the conversion is finished - the index record
//     is made to agree and the old archive is deleted;
//   - the record still names the old archive: it is undone - the new
//     archive, which only this conversion can have made (its name was free
//     when the journal was written), is deleted.
//
// A file of the new name without a journal is a stranger's and is never
// touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "korva/filedb/area_rebuilds.h"
#include "korva/radata/file_database.h"

namespace korva::filedb {

struct RearchiveJournal {
  std::uint64_t record = 0;  // the header and index record's number
  std::string oldName;       // "FOO.ZIP"
  std::string newName;       // "FOO.ARJ"
};

[[nodiscard]] std::string rearchiveJournalName(std::string_view fileBasePath, unsigned area);

// Writes the journal of area n and forces it to the disk.
void beginRearchiveJournal(platform::FileSystem& files, std::string_view fileBasePath, unsigned area,
                           const RearchiveJournal& journal);
// Removes it, once the conversion is settled.
void endRearchiveJournal(platform::FileSystem& files, std::string_view fileBasePath, unsigned area);

// The journal's contents; nothing when the bytes are not one.
[[nodiscard]] std::optional<RearchiveJournal> parseRearchiveJournal(std::string_view text);

// Settles every conversion whose journal a dead run left, for the areas no
// live copy holds; one log line each.  Returns how many were settled.
std::size_t recoverInterruptedRearchives(const radata::FileDatabaseSite& site, const LogSink& log);

}  // namespace korva::filedb
