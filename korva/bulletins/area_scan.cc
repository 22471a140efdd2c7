/*
 * Connects the bulletin tasks to the file database of the run. One group of functions takes paths,
 * area map and area count out of the run context, so a task can pick its areas. The other group
 * walks the header file of one area and calls back for each whole record, either decoded or as a
 * view of its stored bytes. Both walks open, read in blocks, stop at the first short read and
 * close.
 */
#include "korva/bulletins/area_scan.h"

#include "common/configuration.h"
#include "korva/radata/record_stream.h"
#include "korva/run/run_context.h"

namespace korva::bulletins {
namespace {
// The read buffer is this many records long, a whole multiple of the record size, so full blocks
// end on a record boundary.
constexpr std::size_t kBlockRecords = 512;
}

radata::FileDatabaseSite databaseOf(run::RunContext& ctx) {
  return radata::FileDatabaseSite{ctx.files(), ctx.configRa.fileBasePath.text(), ctx.raDirectory + "FILES.RA",
                                  ctx.validAreaListPath};
}

std::vector<std::uint8_t> areaMapOf(run::RunContext& ctx, std::size_t k) {
  return readAreaMap(ctx.files(), ctx.configurationPath, k, ctx.configurationHeader.areaMapBytes);
}

bool mapIncludes(run::RunContext& ctx, const std::vector<std::uint8_t>& map, unsigned n) {
  return isAreaIncluded(map, n, ctx.areaCount);
}

void forEachHeaderRecord(const radata::FileDatabaseSite& site, unsigned area,
                         const std::function<void(const radata::FileHeaderRecord&)>& visit) {
  auto file = site.files.open(site.liveName(radata::FdbFile::kHeader, area), radata::kSharedReadWrite)
                  .orThrow("bulletins/area_scan:open-in-for-each-header-record");
  radata::BlockReader reader(*file, kBlockRecords * radata::FileHeaderRecord::kSize,
                             "bulletins/area_scan:read-in-for-each-header-record");
  while (const auto record = reader.nextRecord<radata::FileHeaderRecord>()) visit(*record);
  // Closing by hand lets a failed close raise its error. If visit throws, this line is not
  // reached.
  file->close().orThrow("bulletins/area_scan:close-in-for-each-header-record");
}

void forEachEncodedHeaderRecord(const radata::FileDatabaseSite& site, unsigned area,
                                const std::function<void(radata::FileHeaderRecord::Encoded)>& visit) {
  constexpr std::size_t kRecord = radata::FileHeaderRecord::kSize;
  auto file = site.files.open(site.liveName(radata::FdbFile::kHeader, area), radata::kSharedReadWrite)
                  .orThrow("bulletins/area_scan:open-in-for-each-encoded-header-record");
  radata::BlockReader reader(*file, kBlockRecords * kRecord,
                             "bulletins/area_scan:read-in-for-each-encoded-header-record");
  for (;;) {
    const auto bytes = reader.next(kRecord);
    // A span shorter than one record means the end of the file or a partial tail, and neither is
    // passed on.
    if (bytes.size() < kRecord) break;
    // The view points at the reader's bytes, so visit should copy what it wants to keep beyond the
    // call.
    visit(radata::FileHeaderRecord::Encoded(bytes.data(), kRecord));
  }
  file->close().orThrow("bulletins/area_scan:close-in-for-each-encoded-header-record");
}

}  // namespace korva::bulletins
