/*
 * Builds a synthetic RemoteAccess board below a host directory standing for drive C:, driven by a
 * BoardPlan. generateBoard refuses unusable plans, creates the directories, then calls the writers
 * in dependency order: users give the names that areas credit uploads to, and the finished areas
 * give the logs files to mention. The GeneratedBoard is the shared state, holding the DOS paths
 * that hostPath turns into host paths and collecting what the writers report. Stamping comes last,
 * since a later write would give a file a new modification time.
 */
#include "tools/board_generator.h"

#include <algorithm>
#include <stdexcept>

#include "tools/board_logs.h"
#include "tools/buffered_writer.h"
#include "tools/file_area_writer.h"
#include "tools/hudson_base_writer.h"
#include "tools/korva_config_writer.h"
#include "tools/maintenance_files.h"
#include "tools/ra_system_writer.h"
#include "tools/synthetic_text.h"
#include "tools/upload_archives.h"

namespace korva::fixture {
namespace {

// A linear search, run twice per area on lists expected to be short. An empty list gives false, so
// by default an area is named and has its description file.
bool contains(const std::vector<std::uint32_t>& list, std::uint32_t n) {
  return std::find(list.begin(), list.end(), n) != list.end();
}

// Runs before generateBoard touches the disk, so a plan refused here leaves the host directory as
// it was.
void checkSpec(const BoardPlan& spec) {
  if (spec.today.year < 1981 || spec.today.year > 2100)
    throw std::runtime_error("today must lie in 1981..2100");
  // Counts whole years of 365 days and ignores leap days and the date within the year, so the
  // limit errs on the early side. For 1996 it is 16 * 365 = 5840, which lets maxAgeDays go up to
  // 5780; for 1981 only up to 305.
  if (static_cast<long>(spec.maxAgeDays) + 60 > (spec.today.year - 1980) * 365L)
    throw std::runtime_error("maxAgeDays reaches before 1980, which a DOS stamp cannot hold");
  if (spec.markedPercent + spec.offlinePercent + spec.missingPercent > 100)
    throw std::runtime_error("marked, offline and missing percentages add up to more than 100");
  if (spec.orphanFilesPerArea > 26) throw std::runtime_error("at most 26 orphan files per area");
  if (spec.areas > 65535) throw std::runtime_error("at most 65535 file areas");
  if (spec.filesRaTrailingBytes >= 168)
    throw std::runtime_error("a partial FILES.RA record is below 168 bytes");
  // Keywords are checked even when writeKorvaConfig is off.
  for (const std::string& keyword : spec.enabledTasks)
    if (!canEnableTask(keyword)) throw std::runtime_error("no task flag for keyword " + keyword);
}

// Drive C: directories every board has.
constexpr const char* kDirectories[] = {"RA",
                                        "RA/MSGBASE",
                                        "RA/FDB/HDR",
                                        "RA/FDB/IDX",
                                        "RA/FDB/TXT",
                                        "RA/KORVA",
                                        "RA/KORVA/WORK",
                                        "RA/KORVA/TEMP",
                                        "RA/KORVA/BULLETIN",
                                        "RA/KORVA/LISTS",
                                        "RA/BACKUPS",
                                        "RA/RALOGS",
                                        "FILES",
                                        "FD",
                                        "FD/INBOUND",
                                        "FD/FDLOGS"};

// The sysop's texts for korva (CR LF lines).
struct SysopText {
  const char* name;
  const char* text;
};
// generateBoard walks this table twice, once to write the texts and once to stamp them, so a new
// row needs no other change.
constexpr SysopText kSysopTexts[] = {
    {"COMMENT.TXT", "Downloaded from %BBS\r\n"},
    {"UPLOADS.TXT", "Thank you for your upload!\r\nThe sysop\r\n"},
    {"CARRIER.TXT",
     "Your connection was lost during your last call.\r\nPlease log off with G next time.\r\n"},
    {"NEWUSER.TXT", "Welcome to the board!\r\nRead the bulletins for the rules.\r\n"},
    {"ALLHEAD.TXT", "All files of the board\r\n======================\r\n"},
    {"ALLFOOT.TXT", "End of the list of all files\r\n"},
    {"NEWHEAD.TXT", "New files of the board\r\n======================\r\n"},
    {"NEWFOOT.TXT", "End of the list of new files\r\n"},
};

// KORVA.HDR as ADDHEAD's macro expander reads it: a box 75 columns wide,
// one blank before it, whose lines with macros have their borders at
// column 2 and at the last column, so that the expander centres the text
// between them and keeps both borders in place.  Nothing ends in a macro:
// the last character of a line is never searched.
std::string headerTemplate() {
  constexpr int kWidth = 75;
  const std::string bar = "\xBA";
  auto rule = [&](const char* left, const char* right) {
    // One blank, a corner, 72 bars and a corner make 75 columns. The borders are single bytes, so
    // string length equals column count.
    return " " + std::string(left) + std::string(kWidth - 3, '\xCD') + right + "\r\n";
  };
  auto framed = [&](const std::string& text) {
    std::string line = " " + bar + " " + text;
    // Pads or cuts to 74 characters, which puts the closing border at column 75 whatever the text.
    // After the three leading characters 71 remain for text; a longer one would lose its end
    // without an error.
    line.resize(kWidth - 1, ' ');
    return line + bar + "\r\n";
  };
  return rule("\xC9", "\xBB") + framed("%BBS - %AREA") + framed("%NUM files, %BYTES bytes, %DLS downloads") +
         framed("Cost %COST, on %MEDIA, as of %LDATE") + rule("\xC8", "\xBC");
}

}  // namespace

// Appends the path piece by piece, because a backslash is an ordinary character in file names on
// Unix hosts and an absolute operand would replace hostRoot. "C:\FILES\AREA3\" becomes
// hostRoot/FILES/AREA3. Only drive C: is stripped, in either case, and a path without a drive also
// starts at hostRoot.
std::filesystem::path GeneratedBoard::hostPath(std::string_view dosPath) const {
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && (rest[0] == 'C' || rest[0] == 'c') && rest[1] == ':') rest.remove_prefix(2);
  std::filesystem::path p = hostRoot;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = rest.size();
    // Empty pieces are skipped: the one before a leading separator, between doubled ones and after
    // a trailing one.
    if (end > start) p /= std::string(rest.substr(start, end - start));
    start = end + 1;
  }
  return p;
}

GeneratedBoard generateBoard(const std::filesystem::path& hostRoot, const BoardPlan& spec) {
  checkSpec(spec);
  GeneratedBoard board;
  // Made absolute so that KORVA_DRIVE_C and the area paths still hold when a program runs from
  // another working directory.
  board.hostRoot = std::filesystem::absolute(hostRoot);
  board.env["KORVA_DRIVE_C"] = board.hostRoot.string();
  board.env["RA"] = "C:\\RA";
  for (const char* dir : kDirectories) std::filesystem::create_directories(board.hostRoot / dir);

  // Separate streams keep each part stable when another part's size changes.
  SeededRandom userRng(spec.seed * 7919u + 1);
  SeededRandom areaRng(spec.seed * 7919u + 2);
  SeededRandom logRng(spec.seed * 7919u + 3);

  const std::vector<std::string> names = writeUsers(board, spec, userRng, spec.recordEntries);
  if (spec.recordEntries) board.userNames = names;
  std::vector<std::string> uploaders;
  // Only the uploaders are filtered; names keeps its order by user record and goes to the RA.LOG
  // writer unfiltered.
  for (const std::string& n : names)
    if (!n.empty()) uploaders.push_back(n);

  std::vector<FileAreaPlan> plans;
  plans.reserve(spec.areas);
  for (std::uint32_t n = 1; n <= spec.areas; ++n) {
    FileAreaPlan plan;
    plan.number = n;
    auto it = spec.filesInArea.find(n);
    // Looking the area up, instead of testing for a nonzero count, lets an override of 0 ask for
    // an area without files.
    plan.fileEntries = it != spec.filesInArea.end() ? it->second : spec.filesPerArea;
    plan.named = !contains(spec.unnamedAreas, n);
    plan.writeText = !contains(spec.areasWithoutTxt, n);
    if (plan.named) {
      plan.name = areaName(n);
      plan.dosPath = "C:\\FILES\\AREA" + std::to_string(n) + "\\";
      plan.hostDirectory = board.hostPath(plan.dosPath);
    }
    // Unnamed areas are kept too, so that area n stays at index n - 1.
    plans.push_back(plan);
  }
  const std::filesystem::path fileBaseHost = board.hostPath(board.fileBase);
  board.areas.reserve(plans.size());
  for (const FileAreaPlan& plan : plans) {
    // Each area takes exactly one number from areaRng, unnamed ones included. Giving area 2 more
    // files therefore leaves the seed of area 3 unchanged.
    SeededRandom rng(areaRng.next());
    board.areas.push_back(writeFileArea(plan, spec, fileBaseHost, uploaders, rng));
  }
  if (spec.unlistedUploads && spec.createFiles) {
    // The uploads are a day old; the listing of the plain ones is named in
    // listings.ctl.
    const std::uint32_t yesterday = packStamp(addDays(spec.today, -1));
    // One string is handed to the named areas in turn and written once after the loop.
    std::string listing;
    for (GeneratedArea& area : board.areas) {
      if (area.name.empty()) continue;
      area.unlistedUploads = writeUnlistedUploads(area.number, area.hostPath, yesterday, listing);
    }
    writeWholeFile(board.hostPath(board.systemPath + "UPLOADS.LST"), listing);
    // The control file lists NOSUCH.LST, which is not written here, ahead of the real listing.
    writeWholeFile(board.hostPath(board.systemPath + "listings.ctl"),
                   std::string("C:\\RA\\KORVA\\NOSUCH.LST\r\n") + board.systemPath + "UPLOADS.LST\r\n");
  }
  // Area numbers start at 1, so a plan with four areas refuses both 0 and 5.
  for (std::uint32_t n : spec.cdromAreas)
    if (n < 1 || n > spec.areas)
      throw std::runtime_error("cdrom area " + std::to_string(n) + " is not an area");

  writeConfigRa(board, spec);
  writeFilesRa(board, plans, spec);
  writeMessagesRa(board, spec);
  writeHudsonBase(board, spec, uploaders);

  // Both logs draw from logRng, RA.LOG first, so swapping the calls or changing how much the first
  // one draws alters FD.LOG as well.
  const LogFacts ra = writeRaLog(board, spec, names, logRng);
  board.raLogFirstLine = ra.firstLine;
  board.raLogLineCount = ra.lines;
  const LogFacts mailer = writeMailerLog(board, spec, logRng);
  board.mailerLogSecondLine = mailer.secondLine;
  board.mailerLogLineCount = mailer.lines;

  if (spec.writeKorvaConfig) writeKorvaConfiguration(board, spec);
  if (spec.sysopFiles) {
    for (const SysopText& t : kSysopTexts) writeWholeFile(board.hostPath(board.systemPath + t.name), t.text);
    writeWholeFile(board.hostPath(board.systemPath + "KORVA.HDR"), headerTemplate());
  }
  std::vector<std::string> maintenance;
  if (spec.maintenanceFiles) maintenance = writeMaintenanceFiles(board);

  // RemoteAccess's files carry the board's today, so that a board is the
  // same to the last byte and stamp whenever it is generated.
  const std::uint32_t todayStamp = packStamp(spec.today);
  // Holds DOS paths, translated only at the end. The conditions below repeat those under which the
  // files were written; a new output file needs its entry here to carry the board's date.
  std::vector<std::string> stamped = {board.configRa, board.filesRa,  board.messagesRa,
                                      board.raLog,    board.usersBbs, board.mailerLog};
  for (const char* name : {"USERSIDX.BBS", "USERSXI.BBS", "MSGINFO.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS",
                           "MSGHDR.BBS", "MSGTXT.BBS"})
    stamped.push_back(board.messageBase + name);
  if (spec.writeKorvaConfig) stamped.push_back(board.korvaConfig);
  if (spec.sysopFiles) {
    for (const SysopText& t : kSysopTexts) stamped.push_back(board.systemPath + t.name);
    stamped.push_back(board.systemPath + "KORVA.HDR");
  }
  if (spec.createDatabase) {
    for (const GeneratedArea& a : board.areas) {
      if (a.name.empty()) continue;
      const std::string n = std::to_string(a.number);
      stamped.push_back(board.fileBase + "HDR\\FDB" + n + ".HDR");
      stamped.push_back(board.fileBase + "IDX\\FDB" + n + ".IDX");
      // valid requires the description file as well, so an area from areasWithoutTxt gets only its
      // HDR and IDX files stamped.
      if (a.valid) stamped.push_back(board.fileBase + "TXT\\FDB" + n + ".TXT");
    }
  }
  stamped.insert(stamped.end(), maintenance.begin(), maintenance.end());
  for (const std::string& dos : stamped) setHostFileStamp(board.hostPath(dos), todayStamp);
  return board;
}

}  // namespace korva::fixture
