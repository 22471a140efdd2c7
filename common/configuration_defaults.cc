// Defaults of a new configuration and the flags the editor derives from paths.
#include <algorithm>

#include "common/configuration.h"
#include "common/task_flags.h"
#include "common/text.h"

namespace korva {
namespace {

// One row of the archiver table. The views point at string literals, so a row owns no memory;
// applyConfigurationDefaults copies the texts into the record.
struct ArchiverDefault {
  std::string_view compressProgram;
  std::string_view decompressProgram;
  std::string_view compressParameters;
  std::string_view decompressParameters;
};

// The row number is the archiver's index in the record, and the codec places it by that index, so
// reordering rows hands a slot another archiver's program and switches. Row 3 is the one row whose
// compressing and decompressing programs differ.
constexpr std::array<ArchiverDefault, kArchiverCount> kArchiverDefaults = {{
    {"ARC.EXE", "ARC.EXE", "aw", "xwo"},
    {"PAK.EXE", "PAK.EXE", "A /L /ST", "E /WA"},
    {"ZOO.EXE", "ZOO.EXE", "-add", "-extract"},
    {"PKZIP.EXE", "PKUNZIP.EXE", "-ao", "-o"},
    {"LHA.EXE", "LHA.EXE", "a /mt", "e /cnm"},
    {"ARJ.EXE", "ARJ.EXE", "a -e -s -y", "e -y"},
    {"SQZ.EXE", "SQZ.EXE", "a /p3q0z3", "e /o1"},
}};

struct LogfileDefault {
  std::string_view path;
  std::string_view prefix;
  std::string_view directory;
};

// Slots 3 and 4 carry the unused text, so isPathSlotInUse rejects their paths. A missing row would
// still compile and give its slot empty texts.
constexpr std::array<LogfileDefault, kLogfileCount> kLogfileDefaults = {{
    {"C:\\RA\\RA.LOG", "RA", "C:\\RA\\RALOGS\\"},
    {"C:\\FD\\FD.LOG", "FD", "C:\\FD\\FDLOGS\\"},
    {"C:\\FD\\GECHO.LOG", "GE", "C:\\FD\\GELOGS\\"},
    {"Not Used", "--", "Not Used"},
    {"Not Used", "--", "Not Used"},
}};

// Spelled in mixed case here but in capitals by recomputeDerivedFlags; isUnusedPath folds case, so
// both count as unused.
constexpr std::string_view kUnusedSlot = "Not Used";


}  // namespace

// Overwrites the record in place. importDescriptionFiles, useHandlesInBulletins,
// deleteDailyLogArchives and the reserved fields are not assigned, so a record that was already
// filled keeps its values there.
void applyConfigurationDefaults(ConfigurationRecord& r) {
  for (std::size_t a = 0; a < kArchiverCount; ++a) {
    r.archivers[a].compressProgram.assign(kArchiverDefaults[a].compressProgram);
    r.archivers[a].decompressProgram.assign(kArchiverDefaults[a].decompressProgram);
    r.archivers[a].compressParameters.assign(kArchiverDefaults[a].compressParameters);
    r.archivers[a].decompressParameters.assign(kArchiverDefaults[a].decompressParameters);
  }
  r.virusScanner.assign("SCAN.EXE");
  r.virusScannerParameters.assign("/nomem /a /d /nopause /e .ovl");
  r.postArea = 2;
  r.topLeastUsers = 10;
  r.topLeastFiles = 10;
  r.killDays = 30;
  r.killDaysNoDownload = 30;
  r.rearchiveType.assign("ARJ");
  r.allfilesArchiveType.assign("ZIP");
  r.logfileArchiveType.assign("LZH");
  r.newfilesArchiveType.assign("ZIP");
  r.backupArchiveType.assign("ARJ");
  r.userFileBackupPath.assign("C:\\RA\\BACKUPS\\");
  for (std::size_t i = 0; i < kLogfileCount; ++i) {
    r.logfiles[i].path.assign(kLogfileDefaults[i].path);
    r.logfiles[i].prefix.assign(kLogfileDefaults[i].prefix);
    r.logfiles[i].directory.assign(kLogfileDefaults[i].directory);
  }
  r.allfilesListings[0].assign("D:\\FILES\\MISC\\ALLFILES.LST");
  r.newfilesListings[0].path.assign("D:\\FILES\\MISC\\NEWFILES.LST");
  r.newfilesListings[0].ageDays = 30;
  // Starts at 1 because slot 0 has just received its real listing paths.
  for (std::size_t i = 1; i < kListingCount; ++i) {
    r.allfilesListings[i].assign(kUnusedSlot);
    r.newfilesListings[i].path.assign(kUnusedSlot);
    r.newfilesListings[i].ageDays = 0;
  }
  r.missingDescription.assign("<No Description Given At Upload>");
  r.workDirectory.assign("F:\\KORVA\\");
  r.ticDirectory.assign("D:\\INBOUND\\");
  r.ticConfigFile.assign("C:\\FD\\TIC.CFG");
  r.messageUsageBulletin.assign("C:\\RA\\TXTFILES\\MSGUSAGE");
  r.fileAreaBulletin.assign("C:\\RA\\TXTFILES\\FILOVR");
  r.dailyUploadsBulletin.assign("C:\\RA\\TXTFILES\\DAILYUL");
  r.dailyDownloadsBulletin.assign("C:\\RA\\TXTFILES\\DAILYDL");
  r.topUploadersBulletin.assign("C:\\RA\\TXTFILES\\TOPUL");
  r.topDownloadersBulletin.assign("C:\\RA\\TXTFILES\\TOPDL");
  r.topCallersBulletin.assign("C:\\RA\\TXTFILES\\TOPCALL");
  r.topPostersBulletin.assign("C:\\RA\\TXTFILES\\TOPPOST");
  r.systemPath.assign("C:\\RA\\KORVA\\");
  r.tempDirectory.assign("D:\\FILES\\STORAGE\\");
  r.raLogFile.assign("C:\\RA\\RA.LOG");
  r.mailerLogFile.assign("C:\\FD\\FD.LOG");
  r.mostPopularFilesBulletin.assign("C:\\RA\\TXTFILES\\TOPFILE");
  r.leastPopularFilesBulletin.assign("C:\\RA\\TXTFILES\\LOWFILE");
  r.lowUploadersBulletin.assign("C:\\RA\\TXTFILES\\LOWUL");
  r.lowDownloadersBulletin.assign("C:\\RA\\TXTFILES\\LOWDL");
  r.lowCallersBulletin.assign("C:\\RA\\TXTFILES\\LOWCALL");
  r.lowPostersBulletin.assign("C:\\RA\\TXTFILES\\LOWPOST");
  r.korvaLogFile.assign("C:\\RA\\KORVA\\KORVA.LOG");
  r.deleteAllfilesAfterArchive = kNo;
  r.deleteNewfilesAfterArchive = kNo;
  r.deleteLogfilesAfterArchive = kYes;
  r.moveInsteadOfKill = kYes;
  // Clears the derived flags too, although listing slot 0 and three log files are in use by now. A
  // later recomputeDerivedFlags turns runAllfiles[0], runNewfiles[0] and runArcLog to 1.
  clearTaskFlags(r);
  r.deleteDailyUserFileArchives = kNo;
}

ConfigurationRecord defaultConfiguration() {
  ConfigurationRecord record;
  applyConfigurationDefaults(record);
  return record;
}

// The whole text must match apart from case: "Not Used" is unused, while "NOT USED.LST" is a path.
bool isUnusedPath(std::string_view path) { return upperCase(path) == "NOT USED"; }

bool isPathSlotInUse(std::string_view path) { return !path.empty() && !isUnusedPath(path); }

// Call after a listing or log path changes. It rewrites blank slots as well as the flags, and it
// overrides whatever runAllfiles, runNewfiles and runArcLog held before.
void recomputeDerivedFlags(ConfigurationRecord& r) {
  auto normalise = [](auto& slot) {
    // The order matters: a single blank first becomes empty, and the next test then turns empty
    // into the unused text.
    if (slot.text() == " ") slot.assign("");
    if (slot.empty()) slot.assign("NOT USED");
  };
  for (std::size_t i = 0; i < kListingCount; ++i) {
    normalise(r.allfilesListings[i]);
    normalise(r.newfilesListings[i].path);
    r.runAllfiles[i] = isPathSlotInUse(r.allfilesListings[i].text()) ? 1 : 0;
    r.runNewfiles[i] = isPathSlotInUse(r.newfilesListings[i].path.text()) ? 1 : 0;
  }
  bool anyLog = false;
  for (auto& slot : r.logfiles) {
    normalise(slot.path);
    // One flag serves all log slots, so a single used path is enough. normalise stands in its own
    // statement because the short circuit here skips the path test once anyLog is true.
    anyLog = anyLog || isPathSlotInUse(slot.path.text());
  }
  r.runArcLog = anyLog ? 1 : 0;
}

}  // namespace korva
