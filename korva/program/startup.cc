#include "korva/program/startup.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "common/open_failure.h"
#include "common/text.h"
#include "korva/radata/file_area_record.h"
#include "korva/radata/file_database.h"
#include "korva/run/activity_log.h"
#include "korva/run/archiver_table.h"
#include "korva/run/child_timeout.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "korva/run/text_file.h"
#include "platform/dos_path.h"

namespace korva::program {

// The program top is built on the run services.
using namespace korva::run;

namespace {

constexpr std::uint8_t kNormalFiles = platform::attr::kArchive;  // normal and archive files
// Used only when COMSPEC is unset; it goes through the same file check as a value from the
// environment.
constexpr std::string_view kDefaultCommandProcessor = "/bin/sh";

// A path without an entry counts as no regular file, and so do directories and volume labels, so
// callers need no separate existence check.
bool isRegularFile(platform::FileSystem& fs, std::string_view path) {
  auto entry = fs.stat(path);
  return entry && !(entry->attributes & (platform::attr::kDirectory | platform::attr::kVolume));
}

// Shows a refusal in red on an open heading line and sets grey again; the
// detail line (which file, where on the host, the likely cause) follows in
// grey.
void showRefusal(RunContext& ctx, std::string_view message, std::string_view detail = {}) {
  const platform::ErrorLines errors(ctx.console());
  setColour(ctx, colour::kRed);
  showLine(ctx, message);
  setColour(ctx, colour::kGrey);
  if (!detail.empty()) showLine(ctx, detail);
}

// A refusal after the activity log was opened: the reason is logged too and
// the log is closed as at a normal end, so that no temporary log is left.
StartupStep refuseWithLog(RunContext& ctx, std::string_view message, std::string_view detail = {}) {
  logLine(ctx, "! " + std::string(message));
  if (!detail.empty()) logLine(ctx, "! " + std::string(detail));
  closeActivityLog(ctx);
  return StartupStep::refuse(1);
}

// Why one of RemoteAccess's files is not there, with what RA says.
std::string remoteAccessFileDetail(RunContext& ctx, const std::string& path, int code) {
  const std::optional<std::string> ra = ctx.platform.environment.get("RA");
  const std::string where = ra && !ra->empty()
                                ? "RA is set to " + *ra
                                : "RA is not set, so the start directory " + ctx.startDirectory + " was used";
  return openFailureText(ctx.files(), ctx.platform.environment, path, code) + " (" + where + ")";
}

// Only a value starting with "/" is taken for a host path. If the file system knows no DOS form
// for it, the value stays as it was, so the caller still gets a usable string and the failure
// shows later, when a file is looked for there.
std::string hostPathAsDos(RunContext& ctx, std::string value) {
  if (!value.empty() && value.front() == '/') {
    if (auto dos = ctx.files().dosPathOf(value)) return *dos;
  }
  return value;
}

}  // namespace

std::vector<std::string> pathDirectories(std::string_view value) {
  // A backslash alone also selects ";", so that a single DOS entry such as "C:\DOS" is not cut at
  // its drive colon. "/usr/bin:/bin" has neither mark and is split at ":" into two directories.
  const char separator =
      value.find(';') != std::string_view::npos || value.find('\\') != std::string_view::npos ? ';' : ':';
  std::vector<std::string> out;
  std::size_t start = 0;
  // The test is "<=" so that an empty piece at the very end is still visited; the last piece sets
  // start to size + 1, which ends the loop. An empty value makes one pass and yields an empty
  // list.
  while (start <= value.size()) {
    std::size_t end = value.find(separator, start);
    if (end == std::string_view::npos) end = value.size();
    std::string_view part = value.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    // Empty pieces are dropped: "C:\DOS; ;C:\BIN;" gives just C:\DOS and C:\BIN.
    if (!part.empty()) out.emplace_back(part);
    start = end + 1;
  }
  return out;
}

StartupStep readEnvironment(RunContext& ctx) {
  platform::Environment& env = ctx.platform.environment;

  std::string ra = env.get("RA").value_or("");
  if (ra.empty()) {
    setColour(ctx, colour::kGrey);
    showLine(ctx, "RA environment variable not set, assuming .RA files in current directory");
    ra = ctx.startDirectory;
  }
  ctx.raDirectory = withBackslash(hostPathAsDos(ctx, ra));

  const std::optional<std::string> comspec = env.get("COMSPEC");
  ctx.comspecPath = comspec ? *comspec : std::string(kDefaultCommandProcessor);
  if (ctx.comspecPath.empty() || !isRegularFile(ctx.files(), ctx.comspecPath)) {
    const platform::ErrorLines errors(ctx.console());
    setColour(ctx, colour::kRed);
    if (ctx.comspecPath.empty()) {
      showLine(ctx, "Error: COMSPEC environment variable not set");
    } else {
      // Set, but to no file: the message says what it holds, so that the
      // sysop does not go looking for a variable that is there.
      showLine(ctx, "Error: COMSPEC environment variable names no file: COMSPEC=" + ctx.comspecPath);
    }
    setColour(ctx, colour::kWhite);
    showLine(ctx, "");
    showLine(ctx, "To set, place the following in AUTOEXEC.BAT:  SET COMSPEC=<path to COMMAND.COM>");
    showLine(ctx, "Example: SET COMSPEC=C:\\DOS\\COMMAND.COM");
    showLine(ctx, "");
    setColour(ctx, colour::kGrey);
    return StartupStep::refuse(1);
  }

  if (const std::optional<std::string> timeout = env.get(kChildTimeoutVariable);
      timeout && !parseChildTimeout(*timeout)) {
    const platform::ErrorLines errors(ctx.console());
    setColour(ctx, colour::kRed);
    showLine(ctx, "Error: " + std::string(kChildTimeoutVariable) + "=" + *timeout +
                      " is no number of seconds (0 for no time limit)");
    setColour(ctx, colour::kGrey);
    return StartupStep::refuse(1);
  }
  return StartupStep::goOn();
}

StartupStep loadConfigurationFile(RunContext& ctx, std::string_view path) {
  platform::DosResult<LoadedConfiguration> loaded = platform::DosStatus(platform::dos::kFileNotFound);
  std::string detail;
  try {
    loaded = loadConfiguration(ctx.files(), path);
    if (!loaded) detail = openFailureText(ctx.files(), ctx.platform.environment, path, loaded.code());
  } catch (const platform::DosError& e) {
    // The file ends before its record does: cut short (a full disk, an
    // interrupted copy) or no configuration file at all.  The short read
    // ends the run through the run-time error report; the sysop is told
    // first which file it was.
    if (e.code() == platform::dos::kDiskRead) {
      auto entry = ctx.files().stat(path);
      const platform::ErrorLines errors(ctx.console());
      showLine(ctx, bothNames(ctx.files(), path) + ": " + std::to_string(entry ? entry->size : 0) +
                        " bytes, too short for the layout of a configuration file (" +
                        std::to_string(kConfigurationHeaderSize + kConfigurationRecordSize) +
                        " bytes or more)");
    }
    throw;
  }
  if (!loaded) {
    const platform::ErrorLines errors(ctx.console());
    setColour(ctx, colour::kRed);
    showLine(ctx, "Error occurred while trying to open " + upperCase(path));
    setColour(ctx, colour::kGrey);
    showLine(ctx, detail);
    return StartupStep::refuse(1);
  }
  if (!loaded->revisionMatches()) {
    const platform::ErrorLines errors(ctx.console());
    setColour(ctx, colour::kLightRed);
    showLine(ctx, "System revision level mismatch on " + upperCase(path));
    showLine(ctx, "Configuration file from a previous version, KORVA halted");
    setColour(ctx, colour::kGrey);
    showLine(ctx, "Convert it with korvaupg, or make a new one with korvacfg");
    return StartupStep::refuse(1);
  }
  ctx.configurationPath = std::string(path);
  ctx.configurationHeader = loaded->header;
  ctx.configuration = loaded->record;
  ctx.archivers = run::buildArchiverTable(ctx.configuration);
  return StartupStep::goOn();
}

namespace {

// CONFIG.RA: read once, never written; its message and file base paths are
// kept in capitals with a trailing backslash.
StartupStep readConfigRa(RunContext& ctx) {
  platform::FileSystem& fs = ctx.files();
  showHeading(ctx, " Reading CONFIG.RA... ");
  const std::string configRaPath = ctx.raDirectory + "CONFIG.RA";
  auto configRa = fs.open(configRaPath, {platform::Access::kRead, platform::Share::kDenyNone});
  if (!configRa) {
    const std::string detail = remoteAccessFileDetail(ctx, configRaPath, configRa.code());
    showRefusal(ctx, "Error: File Not Found - CONFIG.RA", detail);
    return refuseWithLog(ctx, "Error: File Not Found - CONFIG.RA", detail);
  }
  std::array<std::uint8_t, radata::ConfigRaRecord::kSize> bytes{};
  auto n = (*configRa)->read(bytes);
  const bool whole = n && *n == bytes.size();
  if (whole) ctx.configRa = radata::ConfigRaRecord::decode(bytes);
  (void)(*configRa)->close();
  if (!whole || ctx.configRa.version != radata::ConfigRaRecord::kVersion200) {
    const platform::ErrorLines errors(ctx.console());
    setColour(ctx, colour::kRed);
    showLine(ctx, "");
    showLine(ctx, "Error - RA configuration from a version before 2.00");
    showLine(ctx, "KORVA 2.10 only works with RA 2.00");
    setColour(ctx, colour::kGrey);
    return refuseWithLog(ctx, "Error - RA configuration from a version before 2.00");
  }
  ctx.configRa.messageBasePath.assign(withBackslash(upperCase(ctx.configRa.messageBasePath.text())));
  ctx.configRa.fileBasePath.assign(withBackslash(upperCase(ctx.configRa.fileBasePath.text())));
  showDone(ctx);
  return StartupStep::goOn();
}

// An area is valid when its FILES.RA record names it and a path and its
// three database files are there.
bool isValidArea(platform::FileSystem& fs, std::string_view fileBase, const radata::FileAreaRecord& area,
                 unsigned n) {
  // The record is judged first, so an area without a name or path costs no disk look-ups.
  if (area.areaName.empty() || area.filePath.empty()) return false;
  for (const auto kind : {radata::FdbFile::kHeader, radata::FdbFile::kIndex, radata::FdbFile::kText})
    if (!fs.exists(radata::fdbLiveName(fileBase, kind, n))) return false;
  return true;
}

// FILES.RA: areaCount (no more than the configuration maps) and the
// valid-area list in memory.
StartupStep analyzeFilesRa(RunContext& ctx) {
  platform::FileSystem& fs = ctx.files();
  showHeading(ctx, " Analyzing FILES.RA... ");
  const std::string filesRaPath = ctx.raDirectory + "FILES.RA";
  auto filesRa = fs.open(filesRaPath, {platform::Access::kRead, platform::Share::kDenyNone});
  if (!filesRa) {
    const std::string detail = remoteAccessFileDetail(ctx, filesRaPath, filesRa.code());
    showRefusal(ctx, "Error: File Not Found - FILES.RA", detail);
    return refuseWithLog(ctx, "Error: File Not Found - FILES.RA", detail);
  }
  const std::uint64_t filesRaSize = std::move((*filesRa)->size()).orThrow("program/startup:files-ra-size");
  const std::uint64_t records = filesRaSize / radata::FileAreaRecord::kSize;
  const std::uint64_t mapped = 8ull * ctx.configurationHeader.areaMapBytes;
  ctx.areaCount = static_cast<std::uint16_t>(std::min<std::uint64_t>({records, mapped, 0xFFFF}));
  if (records > mapped) {
    logLine(ctx,
            "! Number of file areas in FILES.RA exceeds number configured for KORVA - use KORVACFG to update "
            "KORVA "
            "configuration");
  }
  if (filesRaSize % radata::FileAreaRecord::kSize != 0) {
    logLine(ctx, "! FILES.RA ends in a partial record of " +
                     std::to_string(filesRaSize % radata::FileAreaRecord::kSize) +
                     " bytes, which is ignored");
  }

  const std::string fileBase = ctx.configRa.fileBasePath.text();
  ctx.validAreas.assign(records + 1, false);
  std::vector<std::uint8_t> buffer(64 * radata::FileAreaRecord::kSize);
  std::uint64_t n = 0;
  while (n < records) {
    const std::uint64_t batch = std::min<std::uint64_t>(64, records - n);
    std::span<std::uint8_t> chunk(buffer.data(), batch * radata::FileAreaRecord::kSize);
    (*filesRa)->readExact(chunk, "program/startup:files-ra-read");
    // The chunk holds whole records only.
    for (std::size_t at = 0; const auto area = radata::FileAreaRecord::decode(chunk.subspan(at));
         at += radata::FileAreaRecord::kSize) {
      ++n;
      ctx.validAreas[n] = isValidArea(fs, fileBase, *area, static_cast<unsigned>(n));
    }
  }
  (void)(*filesRa)->close();
  return StartupStep::goOn();
}

// The valid-area list on disk, for the tasks and outside tools that read it,
// under a free random name in the system path.  With an invalid system path
// it cannot be written; the run is then refused by the path check, and the
// list in memory serves until then.
void writeValidAreaList(RunContext& ctx) {
  platform::FileSystem& fs = ctx.files();
  const std::string systemPath = ctx.configuration.systemPath.text();
  if (!isValidDirectory(fs, systemPath)) return;
  std::unique_ptr<platform::File> listFile;
  for (int attempt = 0; attempt < 100 && !listFile; ++attempt) {
    const std::string candidate = withBackslash(systemPath) + randomFileName(ctx) + ".FIL";
    auto made = fs.createNew(candidate);
    if (made) {
      listFile = std::move(*made);
      ctx.validAreaListPath = candidate;
    } else if (made.code() != platform::dos::kFileExists) {
      platform::throwDosError(made.code(), "program/startup:create-valid-area-list", "creating", candidate);
    }
  }
  if (!listFile)
    platform::throwDosError(platform::dos::kFileExists, "program/startup:no-name-for-valid-area-list",
                            "creating", withBackslash(systemPath) + "*.FIL");
  std::string text;
  for (std::size_t area = 1; area < ctx.validAreas.size(); ++area)
    if (ctx.validAreas[area]) text += std::to_string(area) + "\r\n";
  listFile->writeAll(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
      "program/startup:valid-area-list-write");
  // Kept open (deny-none) for the run: another copy's clean-up sees that
  // the list is in use.
  ctx.validAreaListHold = std::move(listFile);
}

StartupStep checkMessagesRa(RunContext& ctx) {
  showHeading(ctx, " Checking MESSAGES.RA... ");
  const std::string messagesRaPath = ctx.raDirectory + "MESSAGES.RA";
  if (auto found = ctx.files().stat(messagesRaPath); !found) {
    const std::string detail = remoteAccessFileDetail(ctx, messagesRaPath, found.code());
    showRefusal(ctx, "Error: File Not Found - MESSAGES.RA", detail);
    return refuseWithLog(ctx, "Error: File Not Found - MESSAGES.RA", detail);
  }
  showDone(ctx);
  setColour(ctx, colour::kGrey);
  return StartupStep::goOn();
}

}  // namespace

// CONFIG.RA comes first because its file base path is needed to judge the areas, and the list can
// be written only after the areas were judged. The first refusal is handed on unchanged and the
// remaining steps are skipped.
StartupStep readRemoteAccessFiles(RunContext& ctx) {
  if (const StartupStep step = readConfigRa(ctx); !step.proceed) return step;
  if (const StartupStep step = analyzeFilesRa(ctx); !step.proceed) return step;
  writeValidAreaList(ctx);
  showDone(ctx);
  return checkMessagesRa(ctx);
}

namespace {

// Whether a program of the configuration is there to run: a path names
// its file; a bare name is looked up in the current directory and in each
// directory of the PATH, without regard to letter case as the file system
// matches names.  Only the configured names are looked up: a directory is
// read (once, into the file system's name cache, without a look at each
// entry) only when a name is not there as given.
bool programFound(platform::FileSystem& fs, const std::vector<std::string>& path,
                  const std::string& program) {
  if (program.find_first_of("\\/:") != std::string::npos) return isRegularFile(fs, program);
  if (isRegularFile(fs, program)) return true;
  return std::any_of(path.begin(), path.end(), [&](const std::string& directory) {
    if (directory.front() != '/') return isRegularFile(fs, platform::joinDosPath(directory, program));
    return isRegularFile(fs, directory + (directory.back() == '/' ? "" : "/") + program);
  });
}

}  // namespace

void warnMissingPrograms(RunContext& ctx) {
  const ConfigurationRecord& c = ctx.configuration;
  const std::vector<std::string> path = pathDirectories(ctx.platform.environment.get("PATH").value_or(""));
  // Entries of the configuration: 0 ARC, 1 PAK, 2 ZOO, 3 ZIP, 4 LZH, 5 ARJ.
  const std::array<std::string, 13> programs{
      c.virusScanner.text(),
      c.archivers[3].decompressProgram.text(),
      c.archivers[3].compressProgram.text(),
      c.archivers[4].compressProgram.text(),
      c.archivers[4].decompressProgram.text(),
      c.archivers[5].compressProgram.text(),
      c.archivers[5].decompressProgram.text(),
      c.archivers[1].compressProgram.text(),
      c.archivers[1].decompressProgram.text(),
      c.archivers[2].compressProgram.text(),
      c.archivers[2].decompressProgram.text(),
      c.archivers[0].compressProgram.text(),
      c.archivers[0].decompressProgram.text(),
  };
  // An empty program field means that the archiver is not configured: there
  // is nothing to look for, and a task that needs it says so when it runs.
  for (const std::string& program : programs)
    if (!trimLeft(program).empty() && !programFound(ctx.files(), path, program))
      logLine(ctx, "! WARNING: " + program + " Not Found In Path");
}

void validateWorkDirectory(RunContext& ctx) {
  ConfigurationRecord& c = ctx.configuration;
  if (!isValidDirectory(ctx.files(), c.workDirectory.text())) {
    c.workDirectory.assign(withBackslash(c.systemPath.text()));
    logLine(ctx, "! Invalid Work Directory specified, using KORVA System directory instead");
  }
  // A run killed while it unpacked an archive leaves its private directory.
  if (auto removed = ctx.files().removeAbandonedPrivateDirectories(c.workDirectory.text()))
    for (const std::string& path : *removed)
      logLine(ctx, "! Work directory of an interrupted run removed - " + path);
}

StartupStep validatePaths(RunContext& ctx) {
  ConfigurationRecord& c = ctx.configuration;
  platform::FileSystem& fs = ctx.files();
  if (!isValidDirectory(fs, c.systemPath.text())) {
    // Said on the console too: a refusal that only the log tells of would
    // leave a cron mail empty.
    const std::string detail = "systemPath " + bothNames(fs, withoutBackslash(c.systemPath.text())) +
                               " is no directory (set it with korvacfg, Paths, System Paths)";
    {
      const platform::ErrorLines errors(ctx.console());
      setColour(ctx, colour::kRed);
      showLine(ctx, "Invalid KORVA System path specified, KORVA halted");
      setColour(ctx, colour::kGrey);
      showLine(ctx, detail);
    }
    logLine(ctx, "! Invalid KORVA System path specified, KORVA halted");
    logLine(ctx, "! " + detail);
    closeActivityLog(ctx);
    return StartupStep::refuse(1);
  }
  // The fall-backs lie in the system directory; a setting written without
  // its trailing backslash must not make "C:\RA\KORVA" + "TOPUL" a file
  // "KORVATOPUL" in C:\RA.
  const std::string s = withBackslash(c.systemPath.text());

  if (!isValidDirectory(fs, c.userFileBackupPath.text())) {
    c.userFileBackupPath.assign(s.substr(0, 70));
    logLine(ctx, "! Invalid Backup-Path, using KORVA System path instead");
  }

  struct Bulletin {
    CountedString<85>* setting;
    std::string_view description;
    std::string_view baseName;
  };
  const std::array<Bulletin, 12> bulletins{{
      {&c.messageUsageBulletin, "Message base", "MSGUSAGE"},
      {&c.fileAreaBulletin, "File Overview", "FILUSAGE"},
      {&c.dailyUploadsBulletin, "Daily Uploads", "DAILYUL"},
      {&c.dailyDownloadsBulletin, "Daily Downloads", "DAILYDL"},
      {&c.topUploadersBulletin, "Top Uploaders", "TOPUL"},
      {&c.topDownloadersBulletin, "Top Downloaders", "TOPDL"},
      {&c.topCallersBulletin, "Top Callers", "TOPCALL"},
      {&c.topPostersBulletin, "Top Posters", "TOPPOST"},
      {&c.lowUploadersBulletin, "Low Uploaders", "LOWUL"},
      {&c.lowDownloadersBulletin, "Low Downloaders", "LOWDL"},
      {&c.lowCallersBulletin, "Low Callers", "LOWCALL"},
      {&c.lowPostersBulletin, "Low Posters", "LOWPOST"},
  }};
  auto checkBulletin = [&](const Bulletin& b) {
    if (isValidDirectory(fs, b.setting->text())) return;
    b.setting->assign(s + std::string(b.baseName));
    logLine(ctx, "! Invalid " + std::string(b.description) + " bulletin, using " + s +
                     std::string(b.baseName) + " instead");
  };
  for (const Bulletin& b : bulletins) checkBulletin(b);

  if (!isValidDirectory(fs, c.tempDirectory.text())) {
    c.tempDirectory.assign(s);
    logLine(ctx, "! Invalid Temporary Path, using " + s + " instead");
  }
  checkBulletin({&c.mostPopularFilesBulletin, "Top Files", "TOPFILES"});
  checkBulletin({&c.leastPopularFilesBulletin, "Low Files", "LOWFILES"});
  return StartupStep::goOn();
}

}  // namespace korva::program
