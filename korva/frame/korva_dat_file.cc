/*
 * Loads and saves the KORVA.DAT record kept in ctx.korvaDat, with the file in the start directory.
 * Loading falls back to a default record when the file cannot be read in full, and writes that
 * record out at once. Both directions write through writeRecord, which fills a temporary file and
 * renames it over the real one, so a failed write leaves the old file in place. A failed write
 * throws while loading but is only logged while saving.
 */
#include "korva/frame/korva_dat_file.h"

#include <array>

#include "korva/frame/activity_log.h"
#include "korva/frame/common_routines.h"
#include "korva/frame/run_context.h"
#include "korva/frame/screen.h"

namespace korva::frame {

namespace {

std::string temporaryPath(const RunContext& ctx) {
  return withBackslash(ctx.startDirectory) + "KORVADAT.$$$";
}

// Writes the record under a temporary name and renames it into place.
platform::DosStatus writeRecord(RunContext& ctx, const std::string& path) {
  const std::string temporary = temporaryPath(ctx);
  const auto bytes = ctx.korvaDat.encode();
  auto created = ctx.files().create(temporary);
  if (!created) return platform::DosStatus(created.code());
  // After a failure the later steps are skipped, except close, which runs regardless and whose
  // error counts only if nothing failed before it.
  platform::DosStatus status = (*created)->write(bytes);
  if (status) status = (*created)->flush();
  if (platform::DosStatus closed = (*created)->close(); status && !closed) status = closed;
  if (status) status = ctx.files().rename(temporary, path);
  if (!status) {
    (void)ctx.files().remove(temporary);
    return status;
  }
  (void)ctx.files().syncDirectory(withBackslash(ctx.startDirectory));
  return {};
}

}  // namespace

std::string korvaDatPath(const RunContext& ctx) { return withBackslash(ctx.startDirectory) + "KORVA.DAT"; }

void loadKorvaDat(RunContext& ctx) {
  const std::string path = korvaDatPath(ctx);
  bool read = false;
  if (auto f = ctx.files().open(path, {platform::Access::kRead, platform::Share::kDenyNone})) {
    std::array<std::uint8_t, KorvaDatRecord::kSize> bytes{};
    auto n = (*f)->read(bytes);
    // A file shorter than kSize counts as unread, so the branch below replaces it with defaults.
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
    writeRecord(ctx, path).orThrow("frame/korva_dat:create");
    showDone(ctx);
    setColour(ctx, colour::kGrey);
  }
  ctx.korvaDatLoaded = true;
}

void saveKorvaDat(RunContext& ctx) {
  const std::string path = korvaDatPath(ctx);
  if (!writeRecord(ctx, path)) logLine(ctx, "! Error occured while updating " + path);
}

}  // namespace korva::frame
