/*
 * Unpacks archives and runs the configured scanner over what came out. Two tasks feed scanArchive:
 * one walks the directories of the selected areas, the other takes upload paths from the
 * RemoteAccess log. Both load the scan list first and skip what it holds, and scanArchive records
 * an archive there only after a complete clean scan or an alarm. Failures go through one path that
 * counts nights instead, so such an archive is tried again in a later run.
 */
#include "korva/external/virus_scan.h"

#include <vector>

#include "common/configuration.h"
#include "common/text.h"
#include "korva/external/scan_verdict.h"
#include "korva/external/tasks.h"
#include "korva/external/virus_alarm.h"
#include "korva/outside/archivers.h"
#include "korva/outside/command_words.h"
#include "korva/outside/runner.h"
#include "korva/radata/file_database.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "platform/dos_path.h"

namespace korva::external {
namespace {

// Only the extension is put in capitals for the test, so a member stored as "game.zip" is found
// like "GAME.ZIP".
bool isArchiveNameAnyCase(std::string_view name) {
  return isArchiveName(platform::dosUpper(extensionOf(name)));
}

// The singular text carries its own number, while the plural one must begin with a blank: 0 gives
// "0 Files scanned for viruses".
std::string countText(unsigned n, std::string_view one, std::string_view many) {
  return n == 1 ? std::string(one) : std::to_string(n) + std::string(many);
}

}  // namespace

namespace {

// Why an archiver's call left the archive not wholly unpacked.
std::string extractionTrouble(const ExtractedArchive& extracted) {
  // The size limit is tested first, so it is the reason given whatever the archiver's own outcome
  // says.
  const ExternalOutcome& outcome = extracted.outcome();
  if (extracted.overLimit()) return "unpacks to more than " + std::to_string(extracted.limitMb()) + " MB";
  if (!outcome.started) return "the archiver could not be started";
  if (outcome.endedAbnormally) return "the archiver did not finish";
  if (outcome.errorLevel != 0)
    return "the archiver returned errorlevel " + std::to_string(outcome.errorLevel);
  // Left for an archiver that ended with 0 but gave no files.
  return "nothing could be unpacked from it";
}

// A failed start or an abnormal end is named before a missing scanner setting, and the errorlevel
// is used only when none of these applies.
std::string scannerTrouble(const ExternalOutcome& outcome, bool scannerSet) {
  if (!outcome.started) return "the scanner could not be started";
  if (outcome.endedAbnormally) return "the scanner did not finish";
  if (!scannerSet) return "no virus scanner is set";
  return "the scanner returned errorlevel " + std::to_string(outcome.errorLevel);
}

// Packs the date into one number, year first, so that one day gives one value: 9 March 2024 is
// 20240000 + 300 + 9 = 20240309.
std::uint32_t runDate(run::RunContext& ctx) {
  const DateTime now = ctx.platform.clock.now();
  return static_cast<std::uint32_t>(now.year) * 10000u + static_cast<std::uint32_t>(now.month) * 100u +
         static_cast<std::uint32_t>(now.day);
}

}  // namespace

ScanResult scanArchive(run::RunContext& ctx, std::string_view archive, std::string_view tag, ScanList& list,
                       unsigned& scanned) {
  // An archive that could not be scanned is counted once a night; from the
  // second night on the sysop is told as of an alarm.
  auto notScanned = [&](const std::string& why, bool logged) {
    // The caller passes true when judgeScan has already logged that the archive could not be
    // scanned, which keeps that line from appearing twice.
    if (!logged)
      run::logLine(ctx,
                   "! " + std::string(tag) + " " + std::string(archive) + " could not be scanned - " + why);
    const unsigned nights = list.recordFailure(ctx, archive, runDate(ctx));
    if (nights >= 2) raiseUnscannedAlarm(ctx, tag, archive, nights, why);
    return ScanResult::kNotScanned;
  };
  auto extracted = extractFromArchive(ctx, archive, "*.*", tag);
  if (!extracted) return notScanned("no work directory could be made for it", false);
  if (extracted->overLimit() || extracted->files().empty())
    return notScanned(extractionTrouble(*extracted), false);
  // An archiver's warning still unpacked the files; any other failure may
  // have unpacked a part: that part is scanned, but the archive counts as
  // not scanned unless a virus is found in it.
  std::optional<std::string> trouble;
  // Kept for later instead of returned at once, because the scanner must still see the part that
  // was unpacked.
  if (!extracted->succeeded() && !extracted->succeededWithWarning()) trouble = extractionTrouble(*extracted);

  // Archives inside, one level deep: those that this step unpacks are not
  // searched again.
  for (const std::string& name : extracted->files()) {
    if (!isArchiveNameAnyCase(name)) continue;
    (void)extracted->extractAlso(platform::joinDosPath(extracted->directory(), name), tag);
    // The limit also covers what the inner archives add, so it is tested again after each one. An
    // inner archive that merely fails to unpack does not stop the scan.
    if (extracted->overLimit()) return notScanned(extractionTrouble(*extracted), false);
  }

  // The scanner is handed the directory: what an archive holds is never
  // spread over the command line, however many members it has.
  ExternalCommand command;
  command.program = ctx.configuration.virusScanner.text();
  command.arguments = splitWords(ctx.configuration.virusScannerParameters.text());
  auto directory = hostOperand(ctx, extracted->directory());
  if (!directory) return notScanned("its work directory is not on a drive of the board", false);
  // The directory comes last, behind the configured parameters.
  command.arguments.push_back(*directory);
  command.workingDirectory = extracted->directory();
  // The configured scanner is not the program that runs when the setting
  // is empty: then nothing judges the files.
  const bool scannerSet = isScannerProgram(ctx, command.program);
  if (scannerSet) command.errorlevels = Errorlevels::kVerdict;
  const ExternalOutcome outcome = runExternal(ctx, tag, archive, command);
  // Counts scanner runs, not clean results: an archive given up before this point is missing from
  // the task's total.
  ++scanned;
  // Must come before judgeScan, which would take an errorlevel of 0 for a clean archive although
  // no scanner had looked at it.
  if (!scannerSet) return notScanned(scannerTrouble(outcome, false), false);
  switch (judgeScan(ctx, tag, archive, outcome)) {
    case ScanVerdict::kClean:
      // Returning before the record call keeps a partly unpacked archive off the scan list.
      if (trouble) return notScanned("only a part was scanned: " + *trouble, false);
      list.record(ctx, archive);
      return ScanResult::kClean;
    case ScanVerdict::kAlarm:
      // Recorded although a virus was found, so later runs do not scan the archive and raise the
      // same alarm again.
      list.record(ctx, archive);
      return ScanResult::kAlarm;
    case ScanVerdict::kNotScanned:
      break;
  }
  return notScanned(scannerTrouble(outcome, true), true);
}

std::optional<std::string> uploadPathOf(std::string_view line) {
  constexpr std::string_view kMark = "Upload [";
  auto at = line.find(kMark);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + kMark.size());
  auto close = rest.find(']');
  if (close == std::string_view::npos) return std::string();
  // Skips the bracket and the character behind it: in "Upload [1] C:\UP\A.ZIP" the bracket is at 1
  // of the rest, so the path starts at 3. The limit matters when the line ends with the bracket,
  // where close + 2 lies past the end and substr would throw.
  rest = rest.substr(std::min(rest.size(), close + 2));
  return trimRight(trimLeft(rest));
}

void runScanAreas(RunContext& ctx) {
  unsigned scanned = 0;
  run::showStep(ctx, "Scanning Files In Selected Directories For Viruses");
  ScanList list = ScanList::load(ctx);
  DirectoryListings listings;
  const radata::FileDatabaseSite site{ctx.files(), ctx.configRa.fileBasePath.text(),
                                      ctx.raDirectory + "FILES.RA", ctx.validAreaListPath};
  const auto areas = radata::loadFileAreas(site, ctx.areaCount);
  const auto map =
      readAreaMap(ctx.files(), ctx.configurationPath, area_map::kScanA, ctx.configurationHeader.areaMapBytes);
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    // The loaded areas are indexed by area number and may be fewer than areaCount, so the size is
    // tested before the entry is touched.
    if (n >= areas.size() || !areas[n] || !isAreaIncluded(map, n, ctx.areaCount)) continue;
    run::showCounter(ctx, run::cursorColumn(ctx), run::cursorRow(ctx), std::to_string(n));
    const std::string directory = run::withBackslash(areas[n]->filePath.text());
    DirectoryListings::Names names;
    for (const std::string& name : scannableFiles(ctx, directory)) {
      // Names are gathered for every file, before the archive test and whether or not it is
      // scanned now, since the pruning below works from these listings.
      names.insert(platform::dosUpper(name));
      const std::string path = directory + name;
      if (isArchiveFileName(name) && !list.contains(path)) scanArchive(ctx, path, "(SCANA)", list, scanned);
    }
    listings.keep(directory, std::move(names));
  }
  run::logLine(ctx,
               "(SCANA) " + countText(scanned, "1 File scanned for viruses", " Files scanned for viruses"));
  // Pruning waits until all areas have been walked, so that it has the listing of each directory
  // visited.
  pruneScanList(ctx, listings);
}

void runScanUploads(RunContext& ctx) {
  unsigned scanned = 0;
  run::showStep(ctx, "Scanning Files Recorded In Logfile As Uploads For Viruses");
  const std::string logPath = ctx.configuration.raLogFile.text();
  auto log = run::openTextLogged(ctx, logPath, "! (SCANB) Error opening " + logPath);
  if (!log) return;
  log->readAsLog();
  std::vector<std::string> uploads;
  std::string line;
  while (log->readLine(line))
    if (auto path = uploadPathOf(line)) uploads.push_back(*path);
  // The log is read to its end and closed before the first scan, as scanning writes log lines and
  // runs other programs.
  log->close();

  ScanList list = ScanList::load(ctx);
  for (std::string path : uploads) {
    path = run::withoutBackslash(path);
    // A path logged twice is scanned once if the first scan put it on the list; one that could not
    // be scanned is tried again.
    if (!isArchiveFileName(path) || list.contains(path)) continue;
    // A path of the log is used only when it names a file on one of the
    // board's drives: "C:\FILES\NEW\GAME.ZIP".
    const bool onADrive = path.size() > 3 && path[1] == ':' && platform::isDosSeparator(path[2]) &&
                          ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    // The length test comes first because the characters at 0 to 2 are read after it.
    if (!onADrive || !ctx.files().hostPath(path)) {
      run::logLine(ctx, "! (SCANB) Upload " + path + " is not on a drive of the board - skipped");
      continue;
    }
    auto entry = ctx.files().stat(path);
    // A directory can bear an archive's name, so existing is not enough.
    if (!entry || (entry->attributes & platform::attr::kDirectory) != 0) {
      run::logLine(ctx, "! (SCANB) Upload " + path + " not found - skipped");
      continue;
    }
    scanArchive(ctx, path, "(SCANB)", list, scanned);
  }
  run::logLine(ctx, "(SCANB) " + countText(scanned, "1 File listed as an upload scanned for viruses",
                                           " Files listed as an upload scanned for viruses"));
}

}  // namespace korva::external
