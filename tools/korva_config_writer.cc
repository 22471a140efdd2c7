/*
 * Builds the configuration of a generated board in two stages. First a new configuration is
 * created in a work file, its record is pointed at the board's paths, the requested tasks are
 * switched on, and it is saved with area maps of one byte. Then the file is copied to its final
 * name, the area maps are resized for the board's file areas and the work file is removed. Listing
 * keywords that end in a digit are handled here; other keywords go through the table of task
 * flags.
 */
#include "tools/korva_config_writer.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/configuration.h"
#include "common/task_flags.h"
#include "platform/drive_map.h"
#include "platform/host_file_system.h"
#include "tools/linux_archivers.h"
#include "tools/maintenance_files.h"

namespace korva::fixture {
namespace {

// True for a seven-letter prefix and a digit from 1 to 5, such as ALLFILE3; ALLFILES fails on its
// last character and is looked up as a task flag instead. The length test comes first so that
// index 7 exists.
bool isListingKeyword(std::string_view keyword) {
  return keyword.size() == 8 && (keyword.starts_with("ALLFILE") || keyword.starts_with("NEWFILE")) &&
         keyword[7] >= '1' && keyword[7] <= '5';
}

void enableTask(ConfigurationRecord& r, const std::string& keyword, const GeneratedBoard& board) {
  if (isListingKeyword(keyword)) {
    // The digit picks the slot: ALLFILE3 gives index 2 and the listing ALLFILE3.LST. Slot 0 keeps
    // the path that pointIntoBoard gives it, so ALLFILE1 goes with ALLFILES.LST.
    const std::size_t i = static_cast<std::size_t>(keyword[7] - '1');
    const std::string path = board.listingDirectory + keyword + ".LST";
    if (keyword.starts_with("ALLFILE")) {
      r.runAllfiles[i] = 1;
      if (i > 0) r.allfilesListings[i].assign(path);
    } else {
      r.runNewfiles[i] = 1;
      if (i > 0) {
        r.newfilesListings[i].path.assign(path);
        r.newfilesListings[i].ageDays = 7;
      }
    }
    return;
  }
  const TaskFlag* flag = findTaskFlag(keyword);
  if (!flag) throw std::runtime_error("no task flag for keyword " + keyword);
  flag->flag(r) = 1;
}

void pointIntoBoard(ConfigurationRecord& r, const GeneratedBoard& board, const BoardPlan& spec) {
  r.systemPath.assign(board.systemPath);
  r.workDirectory.assign(board.workDirectory);
  r.tempDirectory.assign(board.tempDirectory);
  r.raLogFile.assign(board.raLog);
  r.mailerLogFile.assign(board.mailerLog);
  r.korvaLogFile.assign(board.korvaLog);
  r.userFileBackupPath.assign(board.raDirectory + "BACKUPS\\");
  r.ticDirectory.assign("C:\\FD\\INBOUND\\");
  r.ticConfigFile.assign("C:\\FD\\TIC.CFG");
  const std::string& b = board.bulletinDirectory;
  r.messageUsageBulletin.assign(b + "MSGUSAGE");
  r.fileAreaBulletin.assign(b + "FILOVR");
  r.dailyUploadsBulletin.assign(b + "DAILYUL");
  r.dailyDownloadsBulletin.assign(b + "DAILYDL");
  r.topUploadersBulletin.assign(b + "TOPUL");
  r.topDownloadersBulletin.assign(b + "TOPDL");
  r.topCallersBulletin.assign(b + "TOPCALL");
  r.topPostersBulletin.assign(b + "TOPPOST");
  r.mostPopularFilesBulletin.assign(b + "TOPFILE");
  r.leastPopularFilesBulletin.assign(b + "LOWFILE");
  r.lowUploadersBulletin.assign(b + "LOWUL");
  r.lowDownloadersBulletin.assign(b + "LOWDL");
  r.lowCallersBulletin.assign(b + "LOWCALL");
  r.lowPostersBulletin.assign(b + "LOWPOST");
  r.allfilesListings[0].assign(board.listingDirectory + "ALLFILES.LST");
  r.newfilesListings[0].path.assign(board.listingDirectory + "NEWFILES.LST");
  r.logfiles[0].path.assign(board.raLog);
  r.logfiles[0].prefix.assign("RA");
  r.logfiles[0].directory.assign(board.raDirectory + "RALOGS\\");
  r.logfiles[1].path.assign(board.mailerLog);
  r.logfiles[1].prefix.assign("FD");
  r.logfiles[1].directory.assign("C:\\FD\\FDLOGS\\");
  r.logfiles[2].path.assign("Not Used");
  r.logfiles[2].prefix.assign("--");
  r.logfiles[2].directory.assign("Not Used");
  // Replaces the "Not Used" entry just set at index 2 and fills indexes 3 and 4, so it must come
  // after the lines above.
  if (spec.maintenanceFiles) {
    for (std::size_t i = 0; i < std::size(kExtraLogSlots); ++i) {
      r.logfiles[2 + i].path.assign(kExtraLogSlots[i].path);
      r.logfiles[2 + i].prefix.assign(kExtraLogSlots[i].prefix);
      r.logfiles[2 + i].directory.assign(kExtraLogSlots[i].directory);
    }
  }
}

}  // namespace

// Applies the same two tests as enableTask, so a keyword accepted here does not make it throw.
bool canEnableTask(std::string_view keyword) {
  return isListingKeyword(keyword) || findTaskFlag(keyword) != nullptr;
}

void writeKorvaConfiguration(const GeneratedBoard& board, const BoardPlan& spec) {
  // Only drive C is mapped, so the DOS paths handed to this file system must be on C:.
  platform::DriveMap drives;
  drives.map('C', board.hostRoot.string());
  platform::HostFileSystem fs(std::move(drives));

  // A new configuration (maps of one byte) in a work file, with the board's
  // settings saved over its record ...
  const std::string work = board.systemPath + "KORVACFG.TMP";
  ConfigurationRecord record = writeNewConfiguration(fs, work);
  pointIntoBoard(record, board, spec);
  for (const std::string& keyword : spec.enabledTasks) enableTask(record, keyword, board);
  if (spec.linuxPrograms) {
    setLinuxArchivers(record);
    setClamavScanner(record);
  }
  // Comes after the Linux settings so that a scanner named in the plan wins over clamscan; the
  // parameters are left as they are.
  if (!spec.virusScanner.empty()) record.virusScanner.assign(spec.virusScanner);
  ConfigurationHeader header;
  // Must match the one-byte maps the new file was created with.
  header.areaMapBytes = 1;
  saveConfiguration(fs, work, header, record);

  // ... then copied with its maps sized for the board's FILES.RA: every area
  // is included in every task.
  const std::filesystem::path workHost = board.hostPath(work);
  const std::filesystem::path target = board.hostPath(board.korvaConfig);
  // Without this option the copy fails when a configuration of that name is already there.
  std::filesystem::copy_file(workHost, target, std::filesystem::copy_options::overwrite_existing);
  adjustAreaMaps(fs, work, board.korvaConfig, areaMapBytesFor(spec.areas));
  std::filesystem::remove(workHost);
}

}  // namespace korva::fixture
