// What the file bulletins take from the run: the task's area map and one
// pass over an area's header file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "korva/radata/file_database.h"
#include "korva/radata/file_header_record.h"

namespace korva::run {
struct RunContext;
}

namespace korva::bulletins {

// The file database of the run (CONFIG.RA's fileBasePath, FILES.RA, the
// valid-area list).
[[nodiscard]] radata::FileDatabaseSite databaseOf(run::RunContext& ctx);

// Area map k of the configuration file, read once for a task, and whether
// it includes area n (1 to areaCount).
[[nodiscard]] std::vector<std::uint8_t> areaMapOf(run::RunContext& ctx, std::size_t k);
[[nodiscard]] bool mapIncludes(run::RunContext& ctx, const std::vector<std::uint8_t>& map, unsigned n);

// Opens HDR\FDB<n>.HDR shared (read/write, deny-none) and hands every whole
// record to `visit` in file order, in one sequential pass of large reads;
// a trailing partial record is not read.  An open or read failure ends the
// run (DosError).
void forEachHeaderRecord(const radata::FileDatabaseSite& site, unsigned area,
                         const std::function<void(const radata::FileHeaderRecord&)>& visit);
// The same with each record as it is encoded, for a task that reads only a
// few of its fields.
void forEachEncodedHeaderRecord(const radata::FileDatabaseSite& site, unsigned area,
                                const std::function<void(radata::FileHeaderRecord::Encoded)>& visit);

}  // namespace korva::bulletins
