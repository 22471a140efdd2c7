// FILERPT: for each selected file area the number of listable files and
// their total size, with grand totals.  Sizes are added in 64 bits, so a
// board with more than 2 GB in an area or in all areas shows its true
// totals.
#include <cstdint>
#include <string>

#include "common/configuration.h"
#include "common/keyword_catalogue.h"
#include "korva/bulletins/area_scan.h"
#include "korva/bulletins/tasks.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/writer/bulletin_writer.h"

namespace korva::bulletins {
namespace {

// Box and column widths belong together: 44 + 3 = 47 and 47 + 13 + 2 = 62. A change to one needs
// the others and the heading texts changed too.
constexpr BoxGeometry kReportBox = wideBox(47, 62);
constexpr std::size_t kNameWidth = 44;
constexpr std::size_t kFilesWidth = 13;
constexpr std::size_t kBytesWidth = 15;

// Area rows and the totals row are both built here, which keeps their columns aligned.
PairLine reportRow(std::string_view name, std::uint64_t files, std::uint64_t bytes) {
  return tableRow(name, kNameWidth, std::to_string(files), kFilesWidth, std::to_string(bytes), kBytesWidth);
}

}  // namespace

void runFileReport(RunContext& ctx) {
  const std::string path = ctx.configuration.fileAreaBulletin.text();
  auto pair = BulletinPair::create(ctx, keyword::kFileRpt, path, BulletinPair::Order::kPlainFirst);
  if (!pair) return;
  writeHeaderBlock(*pair, runHeaderBlock(ctx, "Overview of file areas", true));
  pair->write(borderLine(kReportBox, Border::kTop));
  pair->write(
      wideHeadingRow(" Area Name                                   ", " Files        ", " Bytes          "));
  pair->write(borderLine(kReportBox, Border::kSeparator));

  run::showStep(ctx, "Generating overview of file areas");
  // Taken right after the step text is shown, so each area number is written over the one before
  // it.
  const int column = run::cursorColumn(ctx);
  const int row = run::cursorRow(ctx);

  const auto site = databaseOf(ctx);
  const auto map = areaMapOf(ctx, area_map::kFileReport);
  std::uint64_t totalFiles = 0;
  std::uint64_t totalBytes = 0;
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    if (!mapIncludes(ctx, map, n) || !ctx.isValidArea(n)) continue;
    const auto area = radata::loadFileArea(site, n);
    // An area without a loadable record is left out altogether: no row, and nothing added to the
    // totals.
    if (!area) continue;
    run::showCounter(ctx, column, row, std::to_string(n));
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    forEachHeaderRecord(site, n, [&](const radata::FileHeaderRecord& r) {
      // Leaves the callback for this record only; the scan goes on with the next one.
      if (!radata::isListable(r)) return;
      ++files;
      // The sum is 64 bits wide: three files of 2,000,000,000 bytes give 6,000,000,000, which 32
      // bits can't hold.
      bytes += r.size;
    });
    // Written even when both counts are 0, so a selected area with no listable files still shows
    // in the report.
    pair->write(reportRow(area->areaName.text(), files, bytes));
    // The totals are added from the same numbers as the row, so the last line always equals the
    // sum of the rows above it.
    totalFiles += files;
    totalBytes += bytes;
  }

  pair->write(borderLine(kReportBox, Border::kSeparator));
  pair->write(reportRow("Totals", totalFiles, totalBytes));
  pair->write(borderLine(kReportBox, Border::kBottom));
  pair->close();
  run::logLine(ctx, "(FILERPT) Report of file areas generated");
}

}  // namespace korva::bulletins
