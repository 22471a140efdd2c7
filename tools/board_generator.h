// The generator of synthetic RemoteAccess 2.00 boards, used by korvagen, the
// tests and the benchmarks.
//
// A board is written into a host directory that stands for drive C:
// (KORVA_DRIVE_C=<hostRoot>), with upper-case DOS names on disk:
//
//   C:\RA\            CONFIG.RA, FILES.RA, MESSAGES.RA, RA.LOG
//   C:\RA\MSGBASE\    USERS.BBS, USERSIDX.BBS, USERSXI.BBS, the Hudson base
//                     (MSGINFO.BBS, MSGIDX.BBS, MSGTOIDX.BBS, MSGHDR.BBS,
//                     MSGTXT.BBS), empty unless hudsonMessages is set
//   C:\RA\FDB\        HDR\FDB<n>.HDR, IDX\FDB<n>.IDX, TXT\FDB<n>.TXT
//   C:\FILES\AREA<n>\ the files of area n
//   C:\RA\KORVA\      KORVA.CFG (the korva configuration), the sysop's texts
//                     (KORVA.HDR, COMMENT.TXT, UPLOADS.TXT, ...), WORK\, TEMP\,
//                     BULLETIN\ (bulletins), LISTS\ (allfiles/newfiles)
//   C:\FD\            FD.LOG (the mailer's log), INBOUND\ and FDLOGS\ directories
//
// Everything is a function of the BoardPlan: the same plan (and seed) gives
// the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/stamp.h"

namespace korva::fixture {

struct BoardPlan {
  std::uint32_t areas = 4;                             // FILES.RA records
  std::uint32_t filesPerArea = 12;                     // file entries per area (header lines come on top)
  std::map<std::uint32_t, std::uint32_t> filesInArea;  // per-area override of filesPerArea
  std::uint32_t users = 20;                            // USERS.BBS records; record 0 is the sysop
  std::uint32_t logLines = 200;                        // RA.LOG lines (about)
  std::uint32_t mailerLogLines = 60;
  std::uint32_t messageAreas = 10;  // MESSAGES.RA records
  // Messages in the Hudson base (at most 32767); numbers skip one to three
  // for deletedMessagePercent of them, as messages deleted before a pack
  // leave, so the highest number is above the count.
  std::uint32_t hudsonMessages = 0;
  unsigned deletedMessagePercent = 20;
  std::uint32_t seed = 1;
  // "Today" of the board: upload dates lie up to maxAgeDays before it.
  DateTime today{1996, 6, 15, 12, 0, 0, 0, 6};
  unsigned maxAgeDays = 120;

  unsigned headerLines = 2;         // header lines at the top of every listing
  unsigned markedPercent = 8;       // entries marked for deletion; their files are gone
  unsigned offlinePercent = 8;      // entries marked offline; their files are gone
  unsigned missingPercent = 8;      // entries whose files are gone without a mark
  unsigned multiLinePercent = 20;   // descriptions with CR LF line breaks inside
  unsigned zipPercent = 60;         // files that are real (stored) ZIP archives
  unsigned orphanFilesPerArea = 1;  // files in an area's directory that no entry lists
  // Unlisted uploads made with the real archivers in every area's directory,
  // a FILES.BBS there, and listings.ctl naming C:\RA\KORVA\UPLOADS.LST.
  bool unlistedUploads = false;

  std::vector<std::uint32_t> unnamedAreas;     // FILES.RA records with empty name and path
  std::vector<std::uint32_t> areasWithoutTxt;  // databases lacking TXT\FDB<n>.TXT
  std::vector<std::uint32_t> cdromAreas;       // areaAttributes bit 3

  bool createFiles = true;     // write the area files themselves (off for huge boards)
  bool createDatabase = true;  // write HDR/IDX/TXT (off to time other parts)
  bool recordEntries = true;   // keep every entry in the result (off for huge boards)

  std::string systemName = "The Night Owl BBS";
  std::string sysopName = "Sam Sysop";
  bool sharedMessageBase = false;        // CONFIG.RA offset 1538
  bool excludeSysopFromRankings = true;  // CONFIG.RA offset 1490
  std::uint8_t logStyle = 0;             // CONFIG.RA offset 1547

  // Damage for the bad-input tests of the readers.
  std::uint16_t configRaVersion = 0x0200;  // another value: a CONFIG.RA of another version
  std::uint32_t filesRaTrailingBytes = 0;  // bytes of a partial record behind FILES.RA's last

  bool writeKorvaConfig = true;
  // The korva configuration names Debian's archivers and ClamAV
  // (tools/linux_archivers.h) instead of the configuration's own defaults
  // (PKZIP.EXE, SCAN.EXE, ...).  korvagen sets it unless --dos-programs.
  bool linuxPrograms = false;
  // When not empty: the virus scanner setting (at most 40 characters).
  std::string virusScanner;
  // The texts a sysop writes for korva, in the system directory: KORVA.HDR,
  // COMMENT.TXT, UPLOADS.TXT, CARRIER.TXT, NEWUSER.TXT and the allfiles and
  // newfiles head and foot texts.
  bool sysopFiles = true;
  // The files of the scheduled maintenance (tools/maintenance_files.h):
  // daily.ctl, weekly.ctl and monthly.ctl with harmless commands,
  // MENSCR.CTL with its groups and candidates, and the log files of log
  // slots 3 to 5, which the configuration then names.
  bool maintenanceFiles = false;
  std::vector<std::string> enabledTasks;  // task keywords whose run flags are set ("PACK", "ABC", ...)
};

// One header record as generated.
struct GeneratedEntry {
  std::string name;         // empty: a header line
  std::string description;  // as stored (may hold CR LF)
  std::uint32_t size = 0;
  std::uint32_t uploadDate = 0;
  std::uint32_t fileDate = 0;
  std::uint16_t timesDownloaded = 0;
  std::uint8_t attributes = 0;
  bool onDisk = false;  // the file exists in the area's directory
};

// A file of an area's directory that no entry lists, made for ADDMSNG,
// IMPORTALL, REARC and COMMENT (BoardPlan::unlistedUploads).
struct UnlistedUpload {
  std::string name;             // as on disk
  std::string description;      // what ADDMSNG stores for it (a description file or listing line)
  bool fallback = false;        // no description anywhere: it gets the missingDescription
  bool added = true;            // false: FILES.BBS, or a host name DOS cannot hold
  bool archive = false;         // ZIP, ARJ or LZH
  unsigned nestedArchives = 0;  // archives inside it, at every depth
};

inline constexpr std::size_t kSampleEntries = 64;

struct GeneratedArea {
  std::uint32_t number = 0;
  std::string name;                // FILES.RA areaName (empty for an unnamed area)
  std::string dosPath;             // FILES.RA filePath, "C:\FILES\AREA<n>\"
  std::filesystem::path hostPath;  // the same directory on the host
  bool valid = false;              // named, with all three database files
  std::uint32_t records = 0;       // header records (= index records)
  std::uint32_t headerLines = 0;
  std::uint32_t fileEntries = 0;
  std::uint32_t marked = 0;
  std::uint32_t offline = 0;
  std::uint32_t missing = 0;           // listed, unmarked, file gone
  std::uint64_t descriptionBytes = 0;  // size of TXT\FDB<n>.TXT
  // Every record in file order when BoardPlan::recordEntries, else the first
  // kSampleEntries (the logs name files from them).
  std::vector<GeneratedEntry> entries;
  std::vector<std::string> orphanFiles;  // on disk, listed nowhere
  std::vector<UnlistedUpload> unlistedUploads;
};

struct GeneratedBoard {
  std::filesystem::path hostRoot;  // the directory standing for drive C:
  // What a program run needs: KORVA_DRIVE_C and RA.
  std::map<std::string, std::string> env;

  // DOS paths.
  std::string raDirectory = "C:\\RA\\";
  std::string configRa = "C:\\RA\\CONFIG.RA";
  std::string filesRa = "C:\\RA\\FILES.RA";
  std::string messagesRa = "C:\\RA\\MESSAGES.RA";
  std::string raLog = "C:\\RA\\RA.LOG";
  std::string messageBase = "C:\\RA\\MSGBASE\\";
  std::string usersBbs = "C:\\RA\\MSGBASE\\USERS.BBS";
  std::string fileBase = "C:\\RA\\FDB\\";
  std::string systemPath = "C:\\RA\\KORVA\\";
  std::string korvaConfig = "C:\\RA\\KORVA\\KORVA.CFG";
  std::string workDirectory = "C:\\RA\\KORVA\\WORK\\";
  std::string tempDirectory = "C:\\RA\\KORVA\\TEMP\\";
  std::string bulletinDirectory = "C:\\RA\\KORVA\\BULLETIN\\";
  std::string listingDirectory = "C:\\RA\\KORVA\\LISTS\\";
  std::string korvaLog = "C:\\RA\\KORVA\\KORVA.LOG";
  std::string mailerLog = "C:\\FD\\FD.LOG";

  std::vector<GeneratedArea> areas;    // area n at index n - 1
  std::vector<std::string> userNames;  // when BoardPlan::recordEntries
  std::string raLogFirstLine;
  std::string mailerLogSecondLine;
  std::uint32_t raLogLineCount = 0;
  std::uint32_t mailerLogLineCount = 0;
  // The Hudson base as written.
  std::uint32_t hudsonMessages = 0;
  std::uint16_t highMessage = 0;  // MSGINFO.BBS offset 2
  std::uint32_t textRecords = 0;  // records of MSGTXT.BBS

  // The host path of a DOS path on drive C: (letter case as generated).
  [[nodiscard]] std::filesystem::path hostPath(std::string_view dosPath) const;
};

// Writes the board into hostRoot (created if need be; existing files of the
// same names are replaced).  Throws std::runtime_error on a host failure or
// a plan it cannot satisfy.
GeneratedBoard generateBoard(const std::filesystem::path& hostRoot, const BoardPlan& plan);

}  // namespace korva::fixture
