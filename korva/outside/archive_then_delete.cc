/*
 * Adds a file to an archive, flushes the archive, unpacks the member again to compare sizes and
 * only then deletes the file, each step running only if the one before it succeeded.
 */
#include "korva/outside/archive_then_delete.h"

#include <string>

#include "common/whole_file.h"
#include "korva/outside/archivers.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "platform/dos_path.h"

namespace korva::external {

bool archiveHoldsFile(run::RunContext& ctx, std::string_view archive, const ArchiverUse& use,
                      std::string_view path) {
  auto source = ctx.files().stat(path);
  if (!source) return false;
  const std::string name(platform::dosFileName(path));
  if (name.empty()) return false;
  auto extracted = extractFromArchive(ctx, archive, name, use);
  if (!extracted || !extracted->outcome().succeeded()) return false;
  auto member = extracted->find(name);
  if (!member) return false;
  auto held = ctx.files().stat(*member);
  // A log of 100 bytes that grew to 120 after it was added gives 100 against 120, so it is kept.
  return held && held->size == source->size;
}

bool addedToArchive(run::RunContext& ctx, std::string_view archive, std::string_view path,
                    const ArchiverUse& use) {
  const AddResult result = addToArchive(ctx, archive, path, use);
  // The archiver leaves its archive unflushed: it is forced to the disk
  // before anything it took may be deleted.
  return result.succeeded() && makeDurable(ctx.files(), archive).ok() &&
         archiveHoldsFile(ctx, archive, use, path);
}

void archiveThenDelete(run::RunContext& ctx, std::string_view archive, std::string_view path,
                       const ArchiverUse& use, bool deleteAfterwards) {
  // The add stands first so that it runs even when deleteAfterwards is false; with the operands
  // swapped, nothing would be archived then.
  if (addedToArchive(ctx, archive, path, use) && deleteAfterwards) run::deleteMatching(ctx.files(), "", path);
}

}  // namespace korva::external
