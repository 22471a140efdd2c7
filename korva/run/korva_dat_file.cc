/*
 * Keeps the run's copy of the state record in step with the file. The context holds two records:
 * korvaDat, which the tasks change, and korvaDatKnown, the baseline that shows which fields they
 * changed. Loading comes first and makes both equal; refreshing and saving then merge against the
 * baseline, so changes made by other copies survive.
 */
#include "korva/run/korva_dat_file.h"

#include <array>
#include <vector>

#include "common/text.h"
#include "common/whole_file.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "platform/dos_error.h"

namespace korva::run {

namespace {

// The temporary beside KORVA.DAT while it is replaced: KORVA.$$$ (or, when
// another copy's is there, KORVA.$$0 to KORVA.$$9).
constexpr std::string_view kTemporaryExtension = ".$$$";

std::vector<std::uint8_t> bytesOf(const KorvaDatRecord& record) {
  const auto bytes = record.encode();
  return {bytes.begin(), bytes.end()};
}

}  // namespace

std::string korvaDatPath(const RunContext& ctx) { return withBackslash(ctx.startDirectory) + "KORVA.DAT"; }

void loadKorvaDat(RunContext& ctx) {
  const std::string path = korvaDatPath(ctx);
  bool read = false;
  if (auto f = ctx.files().open(path, {platform::Access::kRead, platform::Share::kDenyNone})) {
    std::array<std::uint8_t, KorvaDatRecord::kSize> bytes{};
    auto n = (*f)->read(bytes);
    // Only a full record counts: 1283 bytes leave `read` false and the file is made anew below,
    // while bytes past the first 1284 of a longer file are ignored.
    if (n && *n == bytes.size()) {
      ctx.korvaDat = KorvaDatRecord::decode(bytes);
      read = true;
    }
    (void)(*f)->close();
  }
  if (read) {
    logLine(ctx, "Reading " + path);
  } else {
    logLine(ctx, "Initializing " + path);
    showHeading(ctx, " Creating " + path + " ");
    ctx.korvaDat = KorvaDatRecord{};
    writeFileWhole(ctx.files(), path, bytesOf(ctx.korvaDat), kTemporaryExtension,
                   "run/korva_dat_file:create");
    showDone(ctx);
    setColour(ctx, colour::kGrey);
  }
  // With both records equal, a later merge sees no field as changed until a task alters one.
  ctx.korvaDatKnown = ctx.korvaDat;
  ctx.korvaDatLoaded = true;
}

void refreshKorvaDat(RunContext& ctx) {
  auto bytes = readFileWhole(ctx.files(), korvaDatPath(ctx));
  if (!bytes) return;
  const std::optional<KorvaDatRecord> onDisk = KorvaDatRecord::decode(*bytes);
  if (!onDisk) return;
  // Copied first because the second merge needs the record as it was before the first one
  // overwrites it. Say the baseline count is 10 and the disk has 40: if this run has 25, the
  // record stays 25 and the baseline stays 10, so the next save still sees a change; if this run
  // has 10, both become 40.
  const KorvaDatRecord mine = ctx.korvaDat;
  ctx.korvaDat = mergeKorvaDat(*onDisk, ctx.korvaDatKnown, mine);
  // A field this run changed stays changed; the others are as on the disk.
  ctx.korvaDatKnown = mergeKorvaDat(*onDisk, mine, ctx.korvaDatKnown);
}

void saveKorvaDat(RunContext& ctx) {
  const std::string path = korvaDatPath(ctx);
  KorvaDatRecord merged;
  platform::DosStatus saved;
  try {
    saved = updateFileWhole(
        ctx.files(), ctx.platform.clock, path,
        [&](std::span<const std::uint8_t> present) {
          // A file shorter than a record (missing, or being made by
          // another copy) holds nothing of another run.
          const KorvaDatRecord onDisk = KorvaDatRecord::decode(present).value_or(KorvaDatRecord{});
          merged = mergeKorvaDat(onDisk, ctx.korvaDatKnown, ctx.korvaDat);
          return bytesOf(merged);
        },
        kTemporaryExtension, "run/korva_dat_file:save");
  } catch (const platform::DosError& e) {
    // A code of 0 is replaced, so that an exception still yields a status with an error code and
    // is logged below.
    saved = platform::DosStatus(e.code() != 0 ? e.code() : platform::dos::kDiskWrite);
  }
  if (!saved) {
    // Both records stay untouched here, so the changed fields still differ from the baseline and a
    // later save tries them again.
    logLine(ctx, "! Error occured while updating " + path);
    return;
  }
  ctx.korvaDat = merged;
  ctx.korvaDatKnown = merged;
}

}  // namespace korva::run
