// ADDMSNG and IMPORTALL over the areas of a run, with descriptionForFile:
// the description file out of the file's archive, a listing line, or the
// configured missingDescription.
#include <array>
#include <optional>
#include <string>

#include "common/configuration.h"
#include "common/path_text.h"
#include "common/text.h"
#include "korva/filedb/area_directory.h"
#include "korva/filedb/file_descriptions.h"
#include "korva/filedb/missing_files.h"
#include "korva/filedb/task_support.h"
#include "korva/filedb/tasks.h"
#include "korva/outside/archivers.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "platform/dos_path.h"

namespace korva::filedb {
namespace {

// The name table and the description window of the original layout.
constexpr std::uint64_t kMemoryNeeded = 55384;
// Longest description file read: its text is cut to 255 characters anyway.
constexpr std::size_t kDescriptionFileLimit = 64 * 1024;

// The members asked for: arj and lhasa compare member names with regard to
// letter case, so both spellings are named (unzip given -C is asked once
// for each); the files that came out are then looked for without regard
// to case.
constexpr std::string_view kDescriptionMembers = "FILE_ID.DIZ DESC.SDI file_id.diz desc.sdi";

// The first 64 KB of a file that came out of an archive, never through a
// symbolic link.
std::optional<std::vector<std::uint8_t>> readUntrusted(platform::FileSystem& files, const std::string& path) {
  auto file = files.open(path, platform::OpenMode{platform::Access::kRead, platform::Share::kDenyNone, true});
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes(kDescriptionFileLimit);
  std::size_t have = 0;
  while (have < bytes.size()) {
    auto got = (*file)->read(std::span(bytes).subspan(have));
    if (!got) return std::nullopt;
    if (*got == 0) break;
    have += *got;
  }
  bytes.resize(have);
  return bytes;
}

// The text of FILE_ID.DIZ, else of DESC.SDI, from the archive at `path`;
// nothing when the file is no archive of a known type, the archiver gave
// neither, or the text is blank.
std::optional<std::string> archiveDescription(RunContext& ctx, const std::string& path) {
  if (!external::isArchiveFileName(path) || !ctx.files().exists(path)) return std::nullopt;
  // An archive without the texts gives an errorlevel the search expects.
  external::ArchiverUse use("(ADDMSNG)");
  use.errorlevels = external::Errorlevels::kExpected;
  auto extracted = external::extractFromArchive(ctx, path, kDescriptionMembers, use);
  if (!extracted) return std::nullopt;
  for (std::string_view name : {"FILE_ID.DIZ", "DESC.SDI"}) {
    const auto found = extracted->find(name);
    if (!found) continue;
    const auto bytes = readUntrusted(ctx.files(), *found);
    if (!bytes) continue;
    std::string text = trimLeft(trimRight(descriptionFromText(*bytes)));
    if (text.empty()) continue;
    return text;
  }
  return std::nullopt;
}

}  // namespace

void runAddMissing(RunContext& ctx, bool importAll) {
  run::showStep(ctx, "Adding Orphaned Files To File Listings");
  // Other programs unpack description files into the directory they run
  // in; those lying in the start directory are none of this run's.
  run::deleteMatching(ctx.files(), ctx.startDirectory, "FILE_ID.DIZ");
  run::deleteMatching(ctx.files(), ctx.startDirectory, "DESC.SDI");
  const std::uint64_t free = ctx.platform.environment.freeMemory();
  if (free < kMemoryNeeded) {
    run::logLine(ctx, "(ADDMSNG) ! Insufficient memory - Only " + std::to_string(free) +
                          " bytes available, need" + " at least " + std::to_string(kMemoryNeeded));
    return;
  }
  const auto& config = ctx.configuration;
  const std::string missing = config.missingDescription.text();
  const bool fromArchives = config.importDescriptionFiles != kNo;
  ListingDescriptions listings(ctx.files(), withBackslash(config.systemPath.text()) + "listings.ctl");
  // descriptionForFile.  DOS names are capitals: the archive type is read
  // from the name so, whatever letter case the host file has.
  const DescribeFile describe = [&](std::string_view directory, std::string_view name) {
    const auto path = platform::joinFileName(directory, asciiUpper(name));
    if (path && fromArchives)
      if (auto text = archiveDescription(ctx, *path)) return FoundDescription{*text, true};
    if (auto line = listings.find(name)) {
      std::string text = trimLeft(trimRight(*line));
      if (!text.empty()) return FoundDescription{text, true};
    }
    return FoundDescription{missing, false};
  };

  const auto site = siteOf(ctx);
  const auto map = taskAreaMap(ctx, area_map::kAddMsng);
  radata::DescriptionWindow window(ctx.files());
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    if (!mapIncludes(ctx, map, n)) continue;
    const auto area = radata::loadFileArea(site, n);
    if (!area) continue;
    countArea(ctx, n);
    const std::string directory = area->filePath.text();
    if (importAll)
      (void)importDescriptions(site, n, directory, describe, missing, window, activityLog(ctx));
    else
      (void)addMissingFiles(site, n, directory, describe, run::nowStamp(ctx), activityLog(ctx));
  }
  run::logLine(ctx, "(ADDMSNG) Orphaned files added to file listings");
}

}  // namespace korva::filedb
