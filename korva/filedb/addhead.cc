#include "korva/filedb/addhead.h"

#include <memory>
#include <vector>

#include "common/configuration.h"
#include "common/keyword_catalogue.h"
#include "common/text.h"
#include "korva/filedb/area_rebuilds.h"
#include "korva/filedb/task_support.h"
#include "korva/filedb/tasks.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/record_stream.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/run/text_file.h"
#include "korva/writer/bulletin_writer.h"
#include "korva/writer/macro_expander.h"

namespace korva::filedb {
namespace {

using radata::FdbFile;
using radata::FileHeaderRecord;

constexpr std::size_t kRecord = FileHeaderRecord::kSize;
constexpr std::size_t kReadBlock = 1 << 20;

// A header line of the new block: every field empty or zero but the
// description offset.
FileHeaderRecord newHeaderLine(std::uint32_t descriptionOffset) {
  FileHeaderRecord r;
  r.descriptionOffset = descriptionOffset;
  return r;
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

ListingTotals totalsOf(platform::File& header) {
  ListingTotals totals;
  radata::BlockReader reader(header, kReadBlock, "filedb/addhead:read");
  for (;;) {
    auto read = reader.nextRecord<FileHeaderRecord>();
    if (!read) break;
    const FileHeaderRecord& r = *read;
    if (!radata::isListable(r)) continue;
    ++totals.files;
    totals.bytes += r.size;
    totals.downloads += r.timesDownloaded;
  }
  return totals;
}

}  // namespace

AddHeadResult addHeadersToArea(const radata::FileDatabaseSite& site, unsigned n,
                               const radata::FileAreaRecord& area, const HeaderTemplateSource& source,
                               radata::DescriptionWindow& window, const LogSink& log) {
  const std::string inUse = "(ADDHEAD) Area #" + std::to_string(n) + " is in use, skipping";
  const std::string headerPath = site.liveName(FdbFile::kHeader, n);
  const std::string textPath = site.liveName(FdbFile::kText, n);

  auto hold = holdArea(site, n, keyword::kAddHead, log);
  if (!hold) return AddHeadResult::kInUse;
  auto header = site.files.open(headerPath, radata::kSharedReadWrite).orThrow("filedb/addhead:open-header");
  if (!window.load(textPath, 0)) {
    log(inUse);
    return AddHeadResult::kInUse;
  }
  const std::uint64_t size = radata::fileSize(*header, "filedb/addhead:size");
  if (size % kRecord != 0) {
    log("! (ADDHEAD) Area #" + std::to_string(n) + ": header file " + headerPath +
        " is not a whole number of 194-byte records, skipping");
    return AddHeadResult::kDamaged;
  }
  const ListingTotals totals = totalsOf(*header);

  auto opened = run::TextFile::openForReading(site.files, source.templatePath);
  if (!opened) {
    log("(ADDHEAD) ! Error opening header file - " + source.templatePath);
    return AddHeadResult::kNoTemplate;
  }
  // The template is read whole and closed before the new files exist, so
  // that nothing of it is open while the area is rebuilt.
  std::vector<std::string> templateLines;
  {
    run::TextFile templateFile = std::move(opened.value());
    std::string line;
    while (templateFile.readLine(line)) templateLines.push_back(line);
    templateFile.close();
  }

  bulletins::MacroContext macros;
  macros.sysopName = source.sysopName;
  macros.systemName = source.systemName;
  macros.areaNumber = n;
  macros.area = &area;
  macros.statistics = {std::to_string(totals.files), std::to_string(totals.bytes),
                       std::to_string(totals.downloads)};
  macros.now = source.now;

  radata::AreaRebuild rebuild(site.files, site.fileBasePath, n, radata::AreaRebuild::Descriptions::kRewritten,
                              radata::IndexRule::kByName, *hold);
  for (const std::string& line : templateLines) {
    // A header text is a counted string of 255: the blank in front may push
    // the last character of a full line out.
    const std::string text =
        bulletins::cutToLine(" " + trimRight(trimLeft(bulletins::expandMacros(line, macros))));
    rebuild.addRecord(newHeaderLine(rebuild.addDescription(bytesOf(text))));
  }
  rebuild.addRecord(newHeaderLine(rebuild.addDescription({})));  // the blank line below the block

  header->seek(0).orThrow("filedb/addhead:seek");
  // The old leading block (the header lines before the first file entry)
  // gives way to the new one; later header lines stay.
  bool fileEntrySeen = false;
  const auto keep = [&](const FileHeaderRecord& r) {
    if (!r.isHeaderLine()) fileEntrySeen = true;
    return !(r.isHeaderLine() && !fileEntrySeen);
  };
  if (!copyRecordsWithDescriptions(*header, window, rebuild, keyword::kAddHead, n, textPath, keep, log)) {
    // The description file became in use half-way: the area is given up
    // whole (the rebuild removes its temporary files).
    log(inUse);
    return AddHeadResult::kInUse;
  }
  header->close().orThrow("filedb/addhead:close");
  rebuild.commit();
  return AddHeadResult::kRebuilt;
}

void runAddHeaders(RunContext& ctx) {
  if (!enoughMemoryForWindow(ctx, keyword::kAddHead)) return;
  radata::DescriptionWindow window(ctx.files());
  run::showStep(ctx, "Adding Headers To File Listings");
  const auto site = siteOf(ctx);
  const auto map = taskAreaMap(ctx, area_map::kAddHead);
  HeaderTemplateSource source;
  source.templatePath = run::withBackslash(ctx.configuration.systemPath.text()) + "KORVA.HDR";
  source.sysopName = ctx.configRa.sysopName.text();
  source.systemName = ctx.configRa.systemName.text();
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    if (!mapIncludes(ctx, map, n)) continue;
    const auto area = radata::loadFileArea(site, n);
    if (!area) continue;
    countArea(ctx, n);
    source.now = ctx.platform.clock.now();
    (void)addHeadersToArea(site, n, *area, source, window, activityLog(ctx));
  }
  run::logLine(ctx, "(ADDHEAD) Headers added to file listings");
}

}  // namespace korva::filedb
