#include "korva/run/korva_dat_file.h"

#include <array>

#include "common/text.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"

namespace korva::run {

namespace {

// Writes the record under a temporary name of its own beside KORVA.DAT and
// renames it into place.  The name is new for every save, so two copies
// started from one directory that end together never write into each
// other's temporary file (one of them would then rename a half-written or
// emptied record into place).
platform::DosStatus writeRecord(RunContext& ctx, const std::string& path) {
  const auto bytes = ctx.korvaDat.encode();
  std::string temporary;
  std::unique_ptr<platform::File> file;
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    temporary = withBackslash(ctx.startDirectory) + "KDAT" +
                padLeft(std::to_string(drawNumber(ctx, 10000)), '0', 4) + ".$$$";
    auto created = ctx.files().createNew(temporary);
    if (created) {
      file = std::move(*created);
    } else if (created.code() != platform::dos::kFileExists) {
      return platform::DosStatus(created.code());
    }
  }
  if (!file) return platform::DosStatus(platform::dos::kFileExists);
  platform::DosStatus status = file->write(bytes);
  if (status) status = file->flush();
  if (platform::DosStatus closed = file->close(); status && !closed) status = closed;
  if (status) status = ctx.files().rename(temporary, path);
  if (!status) {
    (void)ctx.files().remove(temporary);
    return status;
  }
  return ctx.files().syncDirectory(withBackslash(ctx.startDirectory));
}

}  // namespace

std::string korvaDatPath(const RunContext& ctx) { return withBackslash(ctx.startDirectory) + "KORVA.DAT"; }

void loadKorvaDat(RunContext& ctx) {
  const std::string path = korvaDatPath(ctx);
  bool read = false;
  if (auto f = ctx.files().open(path, {platform::Access::kRead, platform::Share::kDenyNone})) {
    std::array<std::uint8_t, KorvaDatRecord::kSize> bytes{};
    auto n = (*f)->read(bytes);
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
    writeRecord(ctx, path).orThrow("run/korva_dat_file:create");
    showDone(ctx);
    setColour(ctx, colour::kGrey);
  }
  ctx.korvaDatLoaded = true;
}

void saveKorvaDat(RunContext& ctx) {
  const std::string path = korvaDatPath(ctx);
  if (!writeRecord(ctx, path)) logLine(ctx, "! Error occured while updating " + path);
}

}  // namespace korva::run
