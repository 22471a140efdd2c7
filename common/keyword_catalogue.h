// The one catalogue of korva's task keywords: for each keyword its place in
// configured mode, the run flag of the configuration record that enables it
// there, the area map that selects its areas, its line on the help pages and
// its item on the editor's area pages.  The task table of korva, the run
// flags, the help pages, the editor and the board generator all read their
// keywords from here; the subsystems name their rows with the constants of
// `keyword`.  Adding a keyword is one row here (and its name), one row in its
// subsystem's task_rows.h, and the record field and area map it may need.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/configuration.h"

namespace korva {

namespace keyword {
inline constexpr std::string_view kRestore = "RESTORE";
inline constexpr std::string_view kClean = "CLEAN";
inline constexpr std::string_view kKillOrp = "KILLORP";
inline constexpr std::string_view kAddMsng = "ADDMSNG";
inline constexpr std::string_view kImportAll = "IMPORTALL";
inline constexpr std::string_view kFileRpt = "FILERPT";
inline constexpr std::string_view kXdays = "XDAYS";
inline constexpr std::string_view kXdaysDl = "XDAYSDL";
inline constexpr std::string_view kComment = "COMMENT";
inline constexpr std::string_view kBak = "BAK";
inline constexpr std::string_view kKillOld = "KILLOLD";
inline constexpr std::string_view kAddHead = "ADDHEAD";
inline constexpr std::string_view kAbc = "ABC";
inline constexpr std::string_view kDlCount = "DLCOUNT";
inline constexpr std::string_view kFreqCount = "FREQCOUNT";
inline constexpr std::string_view kSwitch = "SWITCH";
inline constexpr std::string_view kMsgAct = "MSGACT";
inline constexpr std::string_view kScanA = "SCANA";
inline constexpr std::string_view kScanB = "SCANB";
inline constexpr std::string_view kAllfile1 = "ALLFILE1";
inline constexpr std::string_view kAllfile2 = "ALLFILE2";
inline constexpr std::string_view kAllfile3 = "ALLFILE3";
inline constexpr std::string_view kAllfile4 = "ALLFILE4";
inline constexpr std::string_view kAllfile5 = "ALLFILE5";
inline constexpr std::string_view kNewfile1 = "NEWFILE1";
inline constexpr std::string_view kNewfile2 = "NEWFILE2";
inline constexpr std::string_view kNewfile3 = "NEWFILE3";
inline constexpr std::string_view kNewfile4 = "NEWFILE4";
inline constexpr std::string_view kNewfile5 = "NEWFILE5";
inline constexpr std::string_view kRearc = "REARC";
inline constexpr std::string_view kBackup = "BACKUP";
inline constexpr std::string_view kUpload = "UPLOAD";
inline constexpr std::string_view kCarrier = "CARRIER";
inline constexpr std::string_view kNewUser = "NEWUSER";
inline constexpr std::string_view kDlReport = "DLREPORT";
inline constexpr std::string_view kUlReport = "ULREPORT";
inline constexpr std::string_view kTopUl = "TOPUL";
inline constexpr std::string_view kTopDl = "TOPDL";
inline constexpr std::string_view kTopPost = "TOPPOST";
inline constexpr std::string_view kTopCall = "TOPCALL";
inline constexpr std::string_view kLowUl = "LOWUL";
inline constexpr std::string_view kLowDl = "LOWDL";
inline constexpr std::string_view kLowPost = "LOWPOST";
inline constexpr std::string_view kLowCall = "LOWCALL";
inline constexpr std::string_view kTopFile = "TOPFILE";
inline constexpr std::string_view kLowFile = "LOWFILE";
inline constexpr std::string_view kDaily = "DAILY";
inline constexpr std::string_view kWeekly = "WEEKLY";
inline constexpr std::string_view kMonthly = "MONTHLY";
inline constexpr std::string_view kArcLog = "ARCLOG";
inline constexpr std::string_view kPack = "PACK";
inline constexpr std::string_view kKillHead = "KILLHEAD";
}  // namespace keyword

// The keyword's line on one of the two help pages (page 0: none).  Lines are
// counted from 1 on their page; the label stands for the keyword when it is
// empty, for a family of keywords ("ALLFILEx") when given.
struct HelpLine {
  int page = 0;
  int line = 0;
  std::string_view label{};
  std::string_view text{};
};

// The keyword's item on one of the editor's two area pages (page 0: none),
// counted from 1 (its hot key: A for 1), with the hint the status line shows.
struct EditorItem {
  int page = 0;
  int position = 0;
  std::string_view hint{};
};

inline constexpr int kNoAreaMap = -1;

struct KeywordEntry {
  std::string_view keyword;
  // Place in configured mode, counted from 1; 0 for keyword-only tasks (and
  // for DAILY, WEEKLY, MONTHLY, which configured mode reaches only through
  // the scheduled maintenance).
  int configuredPlace = 0;
  // The flag byte of the keyword in a record (non-zero: the task runs); null
  // when the keyword has none.
  std::uint8_t& (*runFlag)(ConfigurationRecord& record) = nullptr;
  // The area map that selects the keyword's areas (area_map::k...).
  int areaMap = kNoAreaMap;
  HelpLine help{};
  EditorItem editor{};
};

namespace keyword_catalogue_detail {
#define KORVA_RUN_FLAG(field) [](ConfigurationRecord& r) -> std::uint8_t& { return r.field; }
constexpr int map(std::size_t index) { return static_cast<int>(index); }
}  // namespace keyword_catalogue_detail

// In the order of korva's task table (the order the usage text lists them).
// COMMENT follows REARC and comes before the file report and the listings
// in configured mode, so that the sizes it updates are the ones the same run
// lists.
inline constexpr auto kKeywordCatalogue = [] {
  using keyword_catalogue_detail::map;
  namespace k = keyword;
  namespace m = area_map;
  return std::to_array<KeywordEntry>({
      {.keyword = k::kRestore,
       .help = {.page = 1, .line = 20, .text = "Restore file database from .BAK files - parameter only"}},
      {.keyword = k::kClean,
       .configuredPlace = 3,
       .runFlag = KORVA_RUN_FLAG(runClean),
       .help = {.page = 1, .line = 4, .text = "Clean up the location field of each user record"}},
      {.keyword = k::kKillOrp,
       .configuredPlace = 11,
       .runFlag = KORVA_RUN_FLAG(runKillOrp),
       .areaMap = map(m::kKillOrp),
       .help = {.page = 2, .line = 5, .text = "Mark orphaned file entries for deletion"},
       .editor = {.page = 1, .position = 7, .hint = "Remove orphaned descriptions"}},
      {.keyword = k::kAddMsng,
       .configuredPlace = 4,
       .runFlag = KORVA_RUN_FLAG(runAddMsng),
       .areaMap = map(m::kAddMsng),
       .help = {.page = 2, .line = 6, .text = "Add orphaned files to file listings"},
       .editor = {.page = 1, .position = 8, .hint = "Add orphaned files"}},
      {.keyword = k::kImportAll, .areaMap = map(m::kAddMsng)},
      {.keyword = k::kFileRpt,
       .configuredPlace = 18,
       .runFlag = KORVA_RUN_FLAG(runFileReport),
       .areaMap = map(m::kFileReport),
       .help = {.page = 1, .line = 14, .text = "Generate report of file areas"},
       .editor = {.page = 1, .position = 11, .hint = "Create file area overview"}},
      {.keyword = k::kXdays,
       .configuredPlace = 5,
       .runFlag = KORVA_RUN_FLAG(runXdays),
       .areaMap = map(m::kXdays),
       .help = {.page = 2, .line = 7, .text = "Kill files X days old"},
       .editor = {.page = 1, .position = 9, .hint = "Kill/Move files after X days"}},
      {.keyword = k::kXdaysDl,
       .configuredPlace = 6,
       .runFlag = KORVA_RUN_FLAG(runXdaysDl),
       .areaMap = map(m::kXdaysDl),
       .help = {.page = 2, .line = 8, .text = "Kill files X days old if not downloaded"},
       .editor = {.page = 1, .position = 10, .hint = "Kill/Move files after X days and no d/l"}},
      {.keyword = k::kComment,
       .configuredPlace = 15,
       .runFlag = KORVA_RUN_FLAG(runComment),
       .areaMap = map(m::kComment),
       .help = {.page = 2, .line = 4, .text = "Add comments to ARJ and ZIP files"},
       .editor = {.page = 2, .position = 1, .hint = "Add comments to ARJ/ZIP files"}},
      {.keyword = k::kBak,
       .configuredPlace = 2,
       .runFlag = KORVA_RUN_FLAG(runBak),
       .areaMap = map(m::kBak),
       .help = {.page = 1, .line = 19, .text = "Create .BAK files of file database"}},
      {.keyword = k::kKillOld,
       .configuredPlace = 7,
       .runFlag = KORVA_RUN_FLAG(runKillOld),
       .help = {.page = 2, .line = 9, .text = "Kill Old Files When New TICs Arrive"}},
      {.keyword = k::kAddHead,
       .configuredPlace = 16,
       .runFlag = KORVA_RUN_FLAG(runAddHead),
       .areaMap = map(m::kAddHead),
       .help = {.page = 1, .line = 5, .text = "Add headers to file listings"},
       .editor = {.page = 1, .position = 1, .hint = "Add headers to file listings"}},
      {.keyword = k::kAbc,
       .configuredPlace = 8,
       .runFlag = KORVA_RUN_FLAG(runAbc),
       .areaMap = map(m::kAbc),
       .help = {.page = 1, .line = 6, .text = "Alphabetize file listings"},
       .editor = {.page = 1, .position = 2, .hint = "Alphabetize file listings"}},
      {.keyword = k::kDlCount,
       .configuredPlace = 9,
       .runFlag = KORVA_RUN_FLAG(runDlCount),
       .areaMap = map(m::kDlCount),
       .help = {.page = 1, .line = 7, .text = "Update download counters for downloaded files"},
       .editor = {.page = 1, .position = 4, .hint = "Update counters for downloads"}},
      {.keyword = k::kFreqCount,
       .configuredPlace = 10,
       .runFlag = KORVA_RUN_FLAG(runFreqCount),
       .areaMap = map(m::kFreqCount),
       .help = {.page = 1, .line = 8, .text = "Update download counters for file requests"},
       .editor = {.page = 1, .position = 5, .hint = "Update counters for f'reqs"}},
      {.keyword = k::kSwitch,
       .configuredPlace = 29,
       .runFlag = KORVA_RUN_FLAG(runSwitch),
       .help = {.page = 2, .line = 2, .text = "Switch defined menus/textfiles - MENSCR.CTL"}},
      {.keyword = k::kMsgAct,
       .configuredPlace = 17,
       .runFlag = KORVA_RUN_FLAG(runMsgAct),
       .help = {.page = 1, .line = 13, .text = "Generate report of message base usage"}},
      {.keyword = k::kScanA,
       .configuredPlace = 12,
       .runFlag = KORVA_RUN_FLAG(runScanA),
       .areaMap = map(m::kScanA),
       .help = {.page = 1,
                .line = 11,
                .label = "SCANx",
                .text = "Scan files for viruses - x is the method: A or B - see docs"},
       .editor = {.page = 2, .position = 2, .hint = "Scan for viruses - Method A"}},
      {.keyword = k::kScanB, .configuredPlace = 13, .runFlag = KORVA_RUN_FLAG(runScanB)},
      {.keyword = k::kAllfile1,
       .configuredPlace = 19,
       .runFlag = KORVA_RUN_FLAG(runAllfiles[0]),
       .areaMap = map(m::kAllfile1),
       .help = {.page = 1,
                .line = 9,
                .label = "ALLFILEx",
                .text = "Create Allfiles listing(s) - x is the number of the listing"},
       .editor = {.page = 2, .position = 3, .hint = "First allfiles listing"}},
      {.keyword = k::kAllfile2,
       .configuredPlace = 20,
       .runFlag = KORVA_RUN_FLAG(runAllfiles[1]),
       .areaMap = map(m::kAllfile1 + 1),
       .editor = {.page = 2, .position = 4, .hint = "Second allfiles listing"}},
      {.keyword = k::kAllfile3,
       .configuredPlace = 21,
       .runFlag = KORVA_RUN_FLAG(runAllfiles[2]),
       .areaMap = map(m::kAllfile1 + 2),
       .editor = {.page = 2, .position = 5, .hint = "Third allfiles listing"}},
      {.keyword = k::kAllfile4,
       .configuredPlace = 22,
       .runFlag = KORVA_RUN_FLAG(runAllfiles[3]),
       .areaMap = map(m::kAllfile1 + 3),
       .editor = {.page = 2, .position = 6, .hint = "Fourth allfiles listing"}},
      {.keyword = k::kAllfile5,
       .configuredPlace = 23,
       .runFlag = KORVA_RUN_FLAG(runAllfiles[4]),
       .areaMap = map(m::kAllfile1 + 4),
       .editor = {.page = 2, .position = 7, .hint = "Fifth allfiles listing"}},
      {.keyword = k::kNewfile1,
       .configuredPlace = 24,
       .runFlag = KORVA_RUN_FLAG(runNewfiles[0]),
       .areaMap = map(m::kNewfile1),
       .help = {.page = 1,
                .line = 10,
                .label = "NEWFILEx",
                .text = "Create Newfiles listing(s) - x is the number of the listing"},
       .editor = {.page = 2, .position = 8, .hint = "First newfiles listing"}},
      {.keyword = k::kNewfile2,
       .configuredPlace = 25,
       .runFlag = KORVA_RUN_FLAG(runNewfiles[1]),
       .areaMap = map(m::kNewfile1 + 1),
       .editor = {.page = 2, .position = 9, .hint = "Second newfiles listing"}},
      {.keyword = k::kNewfile3,
       .configuredPlace = 26,
       .runFlag = KORVA_RUN_FLAG(runNewfiles[2]),
       .areaMap = map(m::kNewfile1 + 2),
       .editor = {.page = 2, .position = 10, .hint = "Third newfiles listing"}},
      {.keyword = k::kNewfile4,
       .configuredPlace = 27,
       .runFlag = KORVA_RUN_FLAG(runNewfiles[3]),
       .areaMap = map(m::kNewfile1 + 3),
       .editor = {.page = 2, .position = 11, .hint = "Fourth newfiles listing"}},
      {.keyword = k::kNewfile5,
       .configuredPlace = 28,
       .runFlag = KORVA_RUN_FLAG(runNewfiles[4]),
       .areaMap = map(m::kNewfile1 + 4),
       .editor = {.page = 2, .position = 12, .hint = "Fifth newfiles listing"}},
      {.keyword = k::kRearc,
       .configuredPlace = 14,
       .runFlag = KORVA_RUN_FLAG(runRearc),
       .areaMap = map(m::kRearc),
       .help = {.page = 1, .line = 12, .text = "Re-archive files"},
       .editor = {.page = 1, .position = 6, .hint = "Re-archive files"}},
      {.keyword = k::kBackup,
       .configuredPlace = 1,
       .runFlag = KORVA_RUN_FLAG(runBackup),
       .help = {.page = 2, .line = 3, .text = "Back up user files (USERS*.BBS)"}},
      {.keyword = k::kUpload,
       .configuredPlace = 30,
       .runFlag = KORVA_RUN_FLAG(runUploadNotice),
       .help = {.page = 2, .line = 10, .text = "Post message to users who have uploaded"}},
      {.keyword = k::kCarrier,
       .configuredPlace = 31,
       .runFlag = KORVA_RUN_FLAG(runCarrierNotice),
       .help = {.page = 2, .line = 11, .text = "Post message to users who drop carrier"}},
      {.keyword = k::kNewUser,
       .configuredPlace = 32,
       .runFlag = KORVA_RUN_FLAG(runNewUserNotice),
       .help = {.page = 2, .line = 12, .text = "Post message to new wsers"}},
      {.keyword = k::kDlReport,
       .configuredPlace = 33,
       .runFlag = KORVA_RUN_FLAG(runDlReport),
       .help = {.page = 2, .line = 14, .text = "Generate report of daily downloads"}},
      {.keyword = k::kUlReport,
       .configuredPlace = 34,
       .runFlag = KORVA_RUN_FLAG(runUlReport),
       .help = {.page = 2, .line = 13, .text = "Generate report of daily uploads"}},
      {.keyword = k::kTopUl,
       .configuredPlace = 35,
       .runFlag = KORVA_RUN_FLAG(runTopUl),
       .help = {.page = 2, .line = 16, .label = "TOP(LOW)UL", .text = "Create top/low uploaders bulletin"}},
      {.keyword = k::kTopDl,
       .configuredPlace = 36,
       .runFlag = KORVA_RUN_FLAG(runTopDl),
       .help = {.page = 2, .line = 17, .label = "TOP(LOW)DL", .text = "Create top/low downloaders bulletin"}},
      {.keyword = k::kTopPost,
       .configuredPlace = 37,
       .runFlag = KORVA_RUN_FLAG(runTopPost),
       .help = {.page = 2,
                .line = 18,
                .label = "TOP(LOW)POST",
                .text = "Create top/low message posters bulletin"}},
      {.keyword = k::kTopCall,
       .configuredPlace = 38,
       .runFlag = KORVA_RUN_FLAG(runTopCall),
       .help = {.page = 2, .line = 19, .label = "TOP(LOW)CALL", .text = "Create top/low callers bulletin"}},
      {.keyword = k::kLowUl, .configuredPlace = 39, .runFlag = KORVA_RUN_FLAG(runLowUl)},
      {.keyword = k::kLowDl, .configuredPlace = 40, .runFlag = KORVA_RUN_FLAG(runLowDl)},
      {.keyword = k::kLowPost, .configuredPlace = 41, .runFlag = KORVA_RUN_FLAG(runLowPost)},
      {.keyword = k::kLowCall, .configuredPlace = 42, .runFlag = KORVA_RUN_FLAG(runLowCall)},
      {.keyword = k::kTopFile,
       .configuredPlace = 43,
       .runFlag = KORVA_RUN_FLAG(runTopFile),
       .areaMap = map(m::kTopFile),
       .help = {.page = 2, .line = 15, .label = "TOP(LOW)FILE", .text = "Create top/low files bulletin"},
       .editor = {.page = 1, .position = 12, .hint = "Most popular files"}},
      {.keyword = k::kLowFile,
       .configuredPlace = 44,
       .runFlag = KORVA_RUN_FLAG(runLowFile),
       .areaMap = map(m::kLowFile),
       .editor = {.page = 1, .position = 13, .hint = "Least popular files"}},
      {.keyword = k::kDaily,
       .runFlag = KORVA_RUN_FLAG(runDaily),
       .help = {.page = 1, .line = 15, .text = "Perform daily maintenance - DAILY.CTL"}},
      {.keyword = k::kWeekly,
       .runFlag = KORVA_RUN_FLAG(runWeekly),
       .help = {.page = 1, .line = 16, .text = "Perform weekly maintenance - WEEKLY.CTL"}},
      {.keyword = k::kMonthly,
       .runFlag = KORVA_RUN_FLAG(runMonthly),
       .help = {.page = 1, .line = 17, .text = "Perform monthly maintenance - MONTHLY.CTL"}},
      {.keyword = k::kArcLog,
       .configuredPlace = 46,
       .runFlag = KORVA_RUN_FLAG(runArcLog),
       .help = {.page = 1, .line = 18, .text = "Archive logfile(s)"}},
      {.keyword = k::kPack,
       .configuredPlace = 47,
       .runFlag = KORVA_RUN_FLAG(runPack),
       .areaMap = map(m::kPack),
       .help = {.page = 2, .line = 1, .text = "Pack the file database"},
       .editor = {.page = 1, .position = 3, .hint = "Pack the file database"}},
      {.keyword = k::kKillHead,
       .help = {.page = 2, .line = 20, .text = "Remove headers from file listings - parameter only"}},
  });
}();
#undef KORVA_RUN_FLAG

inline constexpr std::size_t kKeywordCount = kKeywordCatalogue.size();

// The entry of the keyword, or null.
[[nodiscard]] constexpr const KeywordEntry* findKeyword(std::string_view keyword) {
  for (const KeywordEntry& entry : kKeywordCatalogue)
    if (entry.keyword == keyword) return &entry;
  return nullptr;
}

// The keyword's place in configured mode (0: keyword mode only, or no such
// keyword).
[[nodiscard]] constexpr int configuredPlaceOf(std::string_view keyword) {
  const KeywordEntry* entry = findKeyword(keyword);
  return entry ? entry->configuredPlace : 0;
}

// How many keywords have a place in configured mode, and how many a run flag.
[[nodiscard]] constexpr std::size_t configuredKeywordCount() {
  std::size_t n = 0;
  for (const KeywordEntry& entry : kKeywordCatalogue) n += entry.configuredPlace != 0;
  return n;
}
[[nodiscard]] constexpr std::size_t flaggedKeywordCount() {
  std::size_t n = 0;
  for (const KeywordEntry& entry : kKeywordCatalogue) n += entry.runFlag != nullptr;
  return n;
}

// Configured mode takes the places 1 to one more than the keywords that have
// one; the place no keyword takes is the scheduled maintenance's (the daily,
// weekly and monthly control files).
[[nodiscard]] constexpr int scheduledMaintenancePlace() {
  const int last = static_cast<int>(configuredKeywordCount()) + 1;
  for (int place = 1; place <= last; ++place) {
    bool taken = false;
    for (const KeywordEntry& entry : kKeywordCatalogue) taken = taken || entry.configuredPlace == place;
    if (!taken) return place;
  }
  return 0;
}
inline constexpr int kScheduledMaintenancePlace = scheduledMaintenancePlace();

// The keyword whose areas area map k selects (the first of the keywords that
// share it), or null.
[[nodiscard]] constexpr const KeywordEntry* keywordOfAreaMap(std::size_t k) {
  for (const KeywordEntry& entry : kKeywordCatalogue)
    if (entry.areaMap == static_cast<int>(k)) return &entry;
  return nullptr;
}

// The items of an editor area page, by their positions (P: how many).
template <int page, std::size_t P>
constexpr std::array<const KeywordEntry*, P> editorPageItems() {
  std::array<const KeywordEntry*, P> items{};
  for (const KeywordEntry& entry : kKeywordCatalogue)
    if (entry.editor.page == page) items[static_cast<std::size_t>(entry.editor.position - 1)] = &entry;
  return items;
}

// How many of the entries stand on the help page or editor page.
[[nodiscard]] constexpr std::size_t helpLineCount(int page) {
  std::size_t n = 0;
  for (const KeywordEntry& entry : kKeywordCatalogue) n += entry.help.page == page;
  return n;
}
[[nodiscard]] constexpr std::size_t editorItemCount(int page) {
  std::size_t n = 0;
  for (const KeywordEntry& entry : kKeywordCatalogue) n += entry.editor.page == page;
  return n;
}

namespace keyword_catalogue_detail {

constexpr bool keywordsAreUnique() {
  for (std::size_t i = 0; i < kKeywordCount; ++i)
    for (std::size_t j = i + 1; j < kKeywordCount; ++j)
      if (kKeywordCatalogue[i].keyword == kKeywordCatalogue[j].keyword) return false;
  return true;
}

// Every place from 1 to the last is taken by exactly one keyword but one.
constexpr bool placesAreComplete() {
  const int last = static_cast<int>(configuredKeywordCount()) + 1;
  int free = 0;
  for (int place = 1; place <= last; ++place) {
    int takers = 0;
    for (const KeywordEntry& entry : kKeywordCatalogue) takers += entry.configuredPlace == place;
    if (takers > 1) return false;
    free += takers == 0;
  }
  for (const KeywordEntry& entry : kKeywordCatalogue)
    if (entry.configuredPlace < 0 || entry.configuredPlace > last) return false;
  return free == 1;
}

// A keyword of configured mode has a run flag.
constexpr bool configuredKeywordsHaveFlags() {
  for (const KeywordEntry& entry : kKeywordCatalogue)
    if (entry.configuredPlace != 0 && entry.runFlag == nullptr) return false;
  return true;
}

// Every area map has a keyword; the maps are those of the configuration file.
constexpr bool areaMapsAreComplete() {
  for (const KeywordEntry& entry : kKeywordCatalogue)
    if (entry.areaMap < kNoAreaMap || entry.areaMap >= static_cast<int>(kAreaMapCount)) return false;
  for (std::size_t k = 0; k < kAreaMapCount; ++k)
    if (keywordOfAreaMap(k) == nullptr) return false;
  return true;
}

// The help lines of a page, and the items of an editor page, take the
// positions `first` to `last` once each; only a keyword with an area map has
// an editor item.
constexpr bool linesAreComplete(int page, int first, int last, bool editor) {
  for (int position = first; position <= last; ++position) {
    int takers = 0;
    for (const KeywordEntry& entry : kKeywordCatalogue) {
      if (editor) {
        takers += entry.editor.page == page && entry.editor.position == position;
      } else {
        takers += entry.help.page == page && entry.help.line == position;
      }
    }
    if (takers != 1) return false;
  }
  for (const KeywordEntry& entry : kKeywordCatalogue) {
    const int at = editor ? entry.editor.position : entry.help.line;
    const bool onPage = editor ? entry.editor.page == page : entry.help.page == page;
    if (onPage && (at < first || at > last)) return false;
    if (editor && entry.editor.page != 0 && entry.areaMap == kNoAreaMap) return false;
  }
  return true;
}

}  // namespace keyword_catalogue_detail

static_assert(keyword_catalogue_detail::keywordsAreUnique(), "every keyword stands once in the catalogue");
static_assert(keyword_catalogue_detail::placesAreComplete(),
              "every configured place but the scheduled maintenance's is taken by exactly one keyword");
static_assert(keyword_catalogue_detail::configuredKeywordsHaveFlags(),
              "a keyword of configured mode has a run flag");
static_assert(keyword_catalogue_detail::areaMapsAreComplete(), "every area map belongs to a keyword");
// Page one of the help begins with three lines of usage; page two is all
// keywords.  Both pages hold 20 lines.
static_assert(keyword_catalogue_detail::linesAreComplete(1, 4, 20, false), "help page one has lines 4 to 20");
static_assert(keyword_catalogue_detail::linesAreComplete(2, 1, 20, false), "help page two has lines 1 to 20");
static_assert(keyword_catalogue_detail::linesAreComplete(1, 1, static_cast<int>(editorItemCount(1)), true),
              "the editor's first area page is numbered from 1 without a gap");
static_assert(keyword_catalogue_detail::linesAreComplete(2, 1, static_cast<int>(editorItemCount(2)), true),
              "the editor's second area page is numbered from 1 without a gap");

}  // namespace korva
