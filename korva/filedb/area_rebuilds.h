// The work of the rebuilding tasks on one area, apart from the run frame:
// ABC (listing order), PACK and KILLHEAD (records left out, descriptions
// written anew).  Each builds the area's new files with radata::AreaRebuild,
// so an area is replaced whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "korva/radata/description_window.h"
#include "korva/radata/file_database.h"

namespace korva::filedb {

using LogSink = std::function<void(std::string_view)>;

enum class AreaResult {
  kRebuilt,
  kInUse,    // the description file is held open by another program
  kDamaged,  // the header file is not a whole number of records: left alone
};

// ABC on area n: the file entries between two header lines (and before the
// first and after the last) are put in listing order, header lines stay in
// place, descriptions are not touched, the index is written anew with
// keyword checksums for every record.  `keyword` tags the log lines.
AreaResult alphabetizeArea(const radata::FileDatabaseSite& site, unsigned area, const LogSink& log);

enum class PackFilter {
  kDropMarked,       // PACK: records marked for deletion go
  kDropHeaderLines,  // KILLHEAD: header lines go
};

// PACK / KILLHEAD on area n: the records that pass the filter are written in
// their order with their descriptions copied whole into a new description
// file; the index is written anew (keyword checksums for file entries).
// Starts with the window's in-use test at offset 0; an area in use (also when
// it becomes in use half-way) is logged and left as it was.
AreaResult packArea(const radata::FileDatabaseSite& site, unsigned area, PackFilter filter,
                    radata::DescriptionWindow& window, const LogSink& log);

}  // namespace korva::filedb
