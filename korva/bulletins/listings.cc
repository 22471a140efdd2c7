// ALLFILE1-5 and NEWFILE1-5: plain-text lists of the files of the selected
// areas, framed by the sysop's head and foot texts, added to an archive
// afterwards.
//
// A listing is written to a temporary file beside it and renamed over it
// only after its footer, so a caller downloading it during the run gets
// yesterday's list whole, and a run that fails keeps it.
#include <cstdint>
#include <optional>
#include <string>

#include "common/configuration.h"
#include "common/text.h"
#include "common/whole_file.h"
#include "korva/bulletins/area_scan.h"
#include "korva/bulletins/listing_layout.h"
#include "korva/bulletins/tasks.h"
#include "korva/outside/archive_then_delete.h"
#include "korva/radata/description_window.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "platform/dos_error.h"

namespace korva::bulletins {
namespace {

using radata::FileHeaderRecord;

// Head and foot texts are copied as they stand, however long their lines.
constexpr std::size_t kCopiedLineCapacity = 65536;

// Filled by position in settingsOf, so the order of the fields matters: swapping two strings here
// would still compile.
struct ListingSettings {
  std::string keyword;
  std::string path;
  std::size_t areaMap;
  std::string headName;
  std::string footName;
  std::string archiveType;
  bool deleteAfterArchive;
  // Read only for a newfiles listing; the 0 of an allfiles listing is never compared with an age.
  int ageDays;
};

ListingSettings settingsOf(const ConfigurationRecord& c, ListingKind kind, unsigned x) {
  // x counts from 1 and the arrays from 0. ALLFILE3 uses path 2 and area map kAllfile1 + 2. An x
  // of 0 would wrap to a huge index, so callers must not pass it.
  const std::size_t i = x - 1;
  if (kind == ListingKind::kAll)
    return {"ALLFILE" + std::to_string(x),
            c.allfilesListings[i].text(),
            area_map::kAllfile1 + i,
            "allhead.txt",
            "allfoot.txt",
            c.allfilesArchiveType.text(),
            isYes(c.deleteAllfilesAfterArchive),
            0};
  return {"NEWFILE" + std::to_string(x),
          c.newfilesListings[i].path.text(),
          area_map::kNewfile1 + i,
          "newhead.txt",
          "newfoot.txt",
          c.newfilesArchiveType.text(),
          isYes(c.deleteNewfilesAfterArchive),
          c.newfilesListings[i].ageDays};
}

bool enoughMemory(RunContext& ctx, std::string_view keyword) {
  // Asked before any file is created, so a run short of memory leaves the present listing as it
  // is.
  const std::uint64_t free = ctx.platform.environment.freeMemory();
  if (free >= radata::DescriptionWindow::kSize) return true;
  run::logLine(ctx, "(" + std::string(keyword) + ") ! Insufficient memory - Only " + std::to_string(free) +
                        " bytes available, need at least " +
                        std::to_string(radata::DescriptionWindow::kSize));
  return false;
}

void copyTextIfPresent(RunContext& ctx, const std::string& path, run::TextFile& out) {
  auto in = run::TextFile::openForReading(ctx.files(), path);
  // Head and foot texts are optional: a file that can't be opened adds nothing and is not logged
  // here.
  if (!in) return;
  std::string line;
  while (in->readLine(line, kCopiedLineCapacity)) out.writeLine(line);
  in->close();
}

void writeLines(run::TextFile& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.writeLine(line);
}

// An entry the listings show: a name, bits 0, 1 and 3 clear.  Bit 5 marks
// it offline.
bool isListedEntry(FileHeaderRecord::Encoded r) {
  return !FileHeaderRecord::isHeaderLineAt(r) &&
         (FileHeaderRecord::attributesOf(r) &
          (FileHeaderRecord::kMarkedForDeletion | FileHeaderRecord::kNotListable |
           FileHeaderRecord::kNotListableToo)) == 0;
}

// Covers only files that are not offline. Offline entries are listed but add to neither number.
struct AreaCounts {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

// What writing an area's entries reuses from entry to entry.
struct EntryScratch {
  std::string text;         // lines waiting to be written
  std::string description;  // the entry's description
  std::string middle;       // size and date
  std::vector<std::string_view> pieces;
};

// Checked after an entry is added, so the text can pass this size by one entry before it is
// written out.
constexpr std::size_t kWriteBlock = 1 << 18;

// Writes one area's entries and returns what the summary box and grand total need. The
// descriptions are loaded first, then one pass over the headers filters, formats and collects the
// entries in large blocks.
AreaCounts writeArea(RunContext& ctx, const radata::FileDatabaseSite& site, unsigned n,
                     const ListingSettings& s, ListingKind kind, const DateTime& today, run::TextFile& out,
                     EntryScratch& scratch) {
  AreaCounts counts;
  radata::DescriptionWindow window(ctx.files());
  // If the description file can't be loaded the area has no entries and zero counts, but the run
  // goes on and the caller still writes its summary box.
  if (!window.load(site.liveName(radata::FdbFile::kText, n), 0)) {
    run::logLine(ctx, "(" + s.keyword + ") Area #" + std::to_string(n) + " is in use, skipping");
    return counts;
  }
  std::string& text = scratch.text;
  // The last write for an area doesn't empty the buffer, so without this the tail of one area
  // would be repeated in the next.
  text.clear();
  // Only the fields a listing shows are read from each record.
  forEachEncodedHeaderRecord(site, n, [&](FileHeaderRecord::Encoded r) {
    if (!isListedEntry(r)) return;
    // An offline entry skips the age test as well, so it shows in a newfiles listing whatever its
    // age.
    const bool offline = (FileHeaderRecord::attributesOf(r) & FileHeaderRecord::kOffline) != 0;
    if (!offline) {
      const std::uint32_t fileDate = FileHeaderRecord::fileDateOf(r);
      // The age comes from a separate stamp, not from the file date that is printed. The limit
      // itself still counts as new: with 7 days, an age of 7 is listed and 8 is not. Leaving here,
      // before the counters, keeps old files out of the totals.
      if (kind == ListingKind::kNew && run::ageInDays(today, FileHeaderRecord::ageStampOf(r)) > s.ageDays)
        return;
      const std::uint32_t size = FileHeaderRecord::sizeOf(r);
      ++counts.files;
      counts.bytes += size;
      // appendSizeAndDate only appends, so the text of the entry before must go first.
      scratch.middle.clear();
      appendSizeAndDate(scratch.middle, size, fileDate);
    }
    // Fetched after all the filters, so no description is looked up for an entry that isn't
    // listed.
    window.text(FileHeaderRecord::descriptionOffsetOf(r), scratch.description);
    const auto name = FileHeaderRecord::nameOf(r);
    // Byte 0 of the raw name is its length and the characters start at byte 1. The view is used
    // only within this call, while name still exists.
    appendEntry(text, std::string_view(reinterpret_cast<const char*>(name.raw().data() + 1), name.length()),
                offline ? kOfflineText : std::string_view(scratch.middle), scratch.description,
                scratch.pieces);
    if (text.size() >= kWriteBlock) {
      out.write(text);
      text.clear();
    }
  });
  // Writes what is left below the block size.
  out.write(text);
  return counts;
}

}  // namespace

void runListing(RunContext& ctx, ListingKind kind, unsigned x) {
  const ListingSettings s = settingsOf(ctx.configuration, kind, x);
  // A listing that isn't configured ends here without a log line.
  if (isUnusedPath(s.path)) return;
  if (!enoughMemory(ctx, s.keyword)) return;

  platform::FileSystem& fs = ctx.files();
  const std::string temporary = temporaryNameFor(s.path, ".$$$");
  auto created = run::createTextLogged(ctx, temporary, "! (" + s.keyword + ") Error creating " + s.path);
  if (!created) return;
  run::TextFile& out = *created;
  const std::string systemPath = withBackslash(ctx.configuration.systemPath.text());
  // Read once, so the title and all age tests use the same day even if the run passes midnight.
  const DateTime today = ctx.platform.clock.now();
  // A DosError in any step up to the rename removes the temporary file and then goes on to the
  // caller.
  try {
    copyTextIfPresent(ctx, systemPath + s.headName, out);
    writeLines(out, listingTitleLines(kind, ctx.configRa.systemName.text(), ctx.configRa.sysopName.text(),
                                      run::dateText(today)));
    out.writeLine("");

    run::showStep(ctx, "Creating " + s.path);
    const int column = run::cursorColumn(ctx);
    const int row = run::cursorRow(ctx);

    const auto site = databaseOf(ctx);
    const auto map = areaMapOf(ctx, s.areaMap);
    // Indexed by area number, not from 0, as the loop below shows.
    const auto areas = radata::loadFileAreas(site, ctx.areaCount);
    AreaCounts total;
    EntryScratch scratch;
    for (unsigned n = 1; n <= ctx.areaCount; ++n) {
      // The area must be selected, valid and have a record; the last test also guards the access
      // to its name.
      if (!mapIncludes(ctx, map, n) || !ctx.isValidArea(n) || !areas[n]) continue;
      const std::string name = areas[n]->areaName.text();
      out.writeLine("");
      writeLines(out, areaTitleBox(name));
      run::showCounter(ctx, column, row, std::to_string(n));
      // The counts are known only after the entries are written, which is why the summary stands
      // below them.
      const AreaCounts counts = writeArea(ctx, site, n, s, kind, today, out, scratch);
      out.writeLine("");
      writeLines(out, areaSummaryBox(kind, n, name, counts.bytes, counts.files));
      total.files += counts.files;
      total.bytes += counts.bytes;
    }

    out.writeLine("");
    writeLines(out, grandTotalBox(kind, ctx.configRa.systemName.text(), total.bytes, total.files));
    copyTextIfPresent(ctx, systemPath + s.footName, out);
    out.flush();
    // The file must be complete and closed before it takes the listing's name.
    out.close();
    fs.rename(temporary, s.path).orThrow("bulletins/listings:rename");
  } catch (const platform::DosError&) {
    (void)fs.remove(temporary);
    // The result of the removal is ignored, so the caller sees the error that stopped the listing.
    throw;
  }
  // Stands outside the try block because the temporary name no longer exists after the rename. An
  // error here leaves the new listing in place.
  syncDirectoryOf(fs, s.path).orThrow("bulletins/listings:sync");
  run::logLine(ctx, "(" + s.keyword + ") Listing created: " + s.path);

  // Comes last, so the archive is made from the finished listing and any deletion follows that.
  external::archiveThenDelete(ctx, replaceExtension(s.path, "." + s.archiveType), s.path,
                              "(" + s.keyword + ")", s.deleteAfterArchive);
}

}  // namespace korva::bulletins
