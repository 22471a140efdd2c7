// The work of the rebuilding tasks on one area, apart from the run frame:
// ABC (listing order), PACK and KILLHEAD (records left out, descriptions
// written anew).  Each builds the area's new files with radata::AreaRebuild,
// so an area is replaced whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "korva/radata/area_hold.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/description_window.h"
#include "korva/radata/file_database.h"
#include "korva/radata/file_header_record.h"
#include "platform/file_system.h"

namespace korva::filedb {

using LogSink = std::function<void(std::string_view)>;

// The area's hold for a task (radata/area_hold.h); when another copy of
// the program holds the area, "(<keyword>) Area #<n> is in use, skipping"
// is logged and nothing returned.
[[nodiscard]] std::optional<radata::AreaHold> holdArea(const radata::FileDatabaseSite& site, unsigned area,
                                                       std::string_view keyword, const LogSink& log);

enum class AreaResult {
  kRebuilt,  // the files are as the rebuild makes them (also when they were so already)
  kInUse,    // held by another copy, or the description file is held open by another program
  kDamaged,  // the header file is not a whole number of records: left alone
};

// ABC on area n: the file entries between two header lines (and before the
// first and after the last) are put in listing order, header lines stay in
// place, descriptions are not touched, the index is written anew with
// keyword checksums for every record.  An area already in order whose index
// is the one ABC writes is left as it is: nothing is written.
AreaResult alphabetizeArea(const radata::FileDatabaseSite& site, unsigned area, const LogSink& log);
// The same with at most `helpers` threads of a work crew beside the caller's.
AreaResult alphabetizeArea(const radata::FileDatabaseSite& site, unsigned area, const LogSink& log,
                           unsigned helpers);

// The descriptions of one area's rebuild that were cut at the window size:
// the damage is logged once per area ("! Area #<n>: description of <name>
// runs past 16384 bytes, cut"), and records that point at the same damaged
// offset share one cut copy, so that a description file without zero bytes
// never makes a rebuild's output grow past its input.
class CutDescriptions {
 public:
  explicit CutDescriptions(unsigned area) : area_(area) {}

  // Adds `description` to `rebuild` for a record whose description at
  // `offset` was read with `status`; returns its new offset.
  [[nodiscard]] std::uint32_t add(radata::AreaRebuild& rebuild, radata::DescriptionWindow::Status status,
                                  std::uint32_t offset, std::string_view name,
                                  std::span<const std::uint8_t> description, const LogSink& log);

 private:
  unsigned area_;
  bool logged_ = false;
  std::unordered_map<std::uint32_t, std::uint32_t> copies_;
};

// The loop that PACK, KILLHEAD and ADDHEAD share: the header records read
// from `header` (from its current position to its end) that `keep` accepts
// are added to `rebuild` in their order, each with its description copied
// whole through `window` into the new description file.  `window` must have
// been loaded from textPath (area n) by the caller's in-use test.  A
// description offset at or beyond the end of the file gives an empty
// description and the line "! (<keyword>) Area #<n>: description of ... lies
// beyond the end of <textPath>, kept empty".  Returns false, having added
// part of the area only, when the description file could not be opened
// again for a reload (it became in use): the caller logs its in-use line and
// abandons the rebuild.
[[nodiscard]] bool copyRecordsWithDescriptions(
    platform::File& header, radata::DescriptionWindow& window, radata::AreaRebuild& rebuild,
    std::string_view keyword, unsigned area, std::string_view textPath,
    const std::function<bool(const radata::FileHeaderRecord&)>& keep, const LogSink& log);

enum class PackFilter {
  kDropMarked,       // PACK: records marked for deletion go
  kDropHeaderLines,  // KILLHEAD: header lines go
};

// PACK / KILLHEAD on area n: the records that pass the filter are written in
// their order with their descriptions copied whole into a new description
// file; the index is written anew (keyword checksums for file entries).
// Starts with the window's in-use test at offset 0 and makes it again once
// the area is read, just before the new files are put in place; an area in
// use (also when it becomes in use half-way) is logged and left as it was.
// In between the descriptions are read through one deny-none open of the
// description file (DescriptionWindow::holdOpen).  An area whose
// new files would be the live ones byte for byte (nothing dropped, the
// descriptions compact and in record order, the index as PACK writes it) is
// left as it is: nothing is written.
AreaResult packArea(const radata::FileDatabaseSite& site, unsigned area, PackFilter filter,
                    radata::DescriptionWindow& window, const LogSink& log);

}  // namespace korva::filedb
