// ADDHEAD: a fresh block of header lines at the top of each selected area's
// listing, made from the template KORVA.HDR in the system directory with
// its macros expanded for the area, and one blank header line below it.
// Header lines that stood before the area's first file entry are replaced;
// every other record keeps its place.  The area is rebuilt through
// radata::AreaRebuild, so it is replaced whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "encoding/stamp.h"
#include "korva/filedb/area_rebuilds.h"
#include "korva/radata/description_window.h"
#include "korva/radata/file_area_record.h"
#include "korva/radata/file_database.h"

namespace korva::filedb {

// The counts of an area's listable entries.  Bytes are added in 64 bits, so
// an area holding more than 2 GB shows its true size.
struct ListingTotals {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t downloads = 0;
};

struct HeaderTemplateSource {
  std::string templatePath;  // systemPath + "KORVA.HDR"
  std::string sysopName;
  std::string systemName;
  DateTime now;
};

enum class AddHeadResult {
  kRebuilt,
  kInUse,       // logged "(ADDHEAD) Area #n is in use, skipping"
  kNoTemplate,  // logged "(ADDHEAD) ! Error opening header file - ..."
  kDamaged,     // header file not a whole number of records: left alone
};

// ADDHEAD on area n whose FILES.RA record is `area`.
AddHeadResult addHeadersToArea(const radata::FileDatabaseSite& site, unsigned n,
                               const radata::FileAreaRecord& area, const HeaderTemplateSource& source,
                               radata::DescriptionWindow& window, const LogSink& log);

}  // namespace korva::filedb
