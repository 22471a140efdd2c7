/*
 * Adds files to an archive and deletes the source only after a chain of tests, each of which ends
 * the attempt when it fails: the archiver's result, the flush of the archive and its stamp.
 */
#include "korva/external/archive_then_delete.h"

#include <string>

#include "common/whole_file.h"
#include "korva/external/archivers.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"

namespace korva::external {

bool addedToArchive(run::RunContext& ctx, std::string_view archive, std::string_view files,
                    std::string_view tag, std::uint32_t newestSource) {
  const AddResult result = addToArchive(ctx, archive, files, tag);
  if (!result.succeeded()) return false;
  // The archiver leaves its archive unflushed: it is forced to the disk
  // before anything it took may be deleted.
  if (!makeDurable(ctx.files(), archive)) return false;
  auto written = ctx.files().stat(archive);
  // An equal stamp counts as new enough, because an archive written within two seconds of its
  // source can carry the same DOS stamp.
  return written.ok() && written->stamp >= newestSource;
}

void archiveThenDelete(run::RunContext& ctx, std::string_view archive, std::string_view path,
                       std::string_view tag, bool deleteAfterwards) {
  auto source = ctx.files().stat(path);
  const std::uint32_t stamp = source ? source->stamp : 0;
  // The adding stands first in the condition, so it also happens when deleteAfterwards is false.
  if (addedToArchive(ctx, archive, path, tag, stamp) && deleteAfterwards)
    run::deleteMatching(ctx.files(), "", path);
}

}  // namespace korva::external
