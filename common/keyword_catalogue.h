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
// Each row: keyword, configured place, run flag, area map, help line {page,
// line, label, text}, editor item {page, position, hint}.
// COMMENT follows REARC and comes before the file report and the listings
// in configured mode, so that the sizes it updates are the ones the same run
// lists.
inline constexpr auto kKeywordCatalogue = [] {
  using keyword_catalogue_detail::map;
  namespace k = keyword;
  namespace m = area_map;
  return std::to_array<KeywordEntry>({
      {k::kRestore,
       0,
       nullptr,
       kNoAreaMap,
       {1, 20, {}, "Restore file database from .BAK files - parameter only"}},
      {k::kClean,
       3,
       KORVA_RUN_FLAG(runClean),
       kNoAreaMap,
       {1, 4, {}, "Clean up the location field of each user record"}},
      {k::kKillOrp,
       11,
       KORVA_RUN_FLAG(runKillOrp),
       map(m::kKillOrp),
       {2, 5, {}, "Mark orphaned file entries for deletion"},
       {1, 7, "Remove orphaned descriptions"}},
      {k::kAddMsng,
       4,
       KORVA_RUN_FLAG(runAddMsng),
       map(m::kAddMsng),
       {2, 6, {}, "Add orphaned files to file listings"},
       {1, 8, "Add orphaned files"}},
      {k::kImportAll, 0, nullptr, map(m::kAddMsng)},
      {k::kFileRpt,
       18,
       KORVA_RUN_FLAG(runFileReport),
       map(m::kFileReport),
       {1, 14, {}, "Generate report of file areas"},
       {1, 11, "Create file area overview"}},
      {k::kXdays,
       5,
       KORVA_RUN_FLAG(runXdays),
       map(m::kXdays),
       {2, 7, {}, "Kill files X days old"},
       {1, 9, "Kill/Move files after X days"}},
      {k::kXdaysDl,
       6,
       KORVA_RUN_FLAG(runXdaysDl),
       map(m::kXdaysDl),
       {2, 8, {}, "Kill files X days old if not downloaded"},
       {1, 10, "Kill/Move files after X days and no d/l"}},
      {k::kComment,
       15,
       KORVA_RUN_FLAG(runComment),
       map(m::kComment),
       {2, 4, {}, "Add comments to ARJ and ZIP files"},
       {2, 1, "Add comments to ARJ/ZIP files"}},
      {k::kBak, 2, KORVA_RUN_FLAG(runBak), map(m::kBak), {1, 19, {}, "Create .BAK files of file database"}},
      {k::kKillOld,
       7,
       KORVA_RUN_FLAG(runKillOld),
       kNoAreaMap,
       {2, 9, {}, "Kill Old Files When New TICs Arrive"}},
      {k::kAddHead,
       16,
       KORVA_RUN_FLAG(runAddHead),
       map(m::kAddHead),
       {1, 5, {}, "Add headers to file listings"},
       {1, 1, "Add headers to file listings"}},
      {k::kAbc,
       8,
       KORVA_RUN_FLAG(runAbc),
       map(m::kAbc),
       {1, 6, {}, "Alphabetize file listings"},
       {1, 2, "Alphabetize file listings"}},
      {k::kDlCount,
       9,
       KORVA_RUN_FLAG(runDlCount),
       map(m::kDlCount),
       {1, 7, {}, "Update download counters for downloaded files"},
       {1, 4, "Update counters for downloads"}},
      {k::kFreqCount,
       10,
       KORVA_RUN_FLAG(runFreqCount),
       map(m::kFreqCount),
       {1, 8, {}, "Update download counters for file requests"},
       {1, 5, "Update counters for f'reqs"}},
      {k::kSwitch,
       29,
       KORVA_RUN_FLAG(runSwitch),
       kNoAreaMap,
       {2, 2, {}, "Switch defined menus/textfiles - MENSCR.CTL"}},
      {k::kMsgAct,
       17,
       KORVA_RUN_FLAG(runMsgAct),
       kNoAreaMap,
       {1, 13, {}, "Generate report of message base usage"}},
      {k::kScanA,
       12,
       KORVA_RUN_FLAG(runScanA),
       map(m::kScanA),
       {1, 11, "SCANx", "Scan files for viruses - x is the method: A or B - see docs"},
       {2, 2, "Scan for viruses - Method A"}},
      {k::kScanB, 13, KORVA_RUN_FLAG(runScanB)},
      {k::kAllfile1,
       19,
       KORVA_RUN_FLAG(runAllfiles[0]),
       map(m::kAllfile1),
       {1, 9, "ALLFILEx", "Create Allfiles listing(s) - x is the number of the listing"},
       {2, 3, "First allfiles listing"}},
      {k::kAllfile2,
       20,
       KORVA_RUN_FLAG(runAllfiles[1]),
       map(m::kAllfile1 + 1),
       {},
       {2, 4, "Second allfiles listing"}},
      {k::kAllfile3,
       21,
       KORVA_RUN_FLAG(runAllfiles[2]),
       map(m::kAllfile1 + 2),
       {},
       {2, 5, "Third allfiles listing"}},
      {k::kAllfile4,
       22,
       KORVA_RUN_FLAG(runAllfiles[3]),
       map(m::kAllfile1 + 3),
       {},
       {2, 6, "Fourth allfiles listing"}},
      {k::kAllfile5,
       23,
       KORVA_RUN_FLAG(runAllfiles[4]),
       map(m::kAllfile1 + 4),
       {},
       {2, 7, "Fifth allfiles listing"}},
      {k::kNewfile1,
       24,
       KORVA_RUN_FLAG(runNewfiles[0]),
       map(m::kNewfile1),
       {1, 10, "NEWFILEx", "Create Newfiles listing(s) - x is the number of the listing"},
       {2, 8, "First newfiles listing"}},
      {k::kNewfile2,
       25,
       KORVA_RUN_FLAG(runNewfiles[1]),
       map(m::kNewfile1 + 1),
       {},
       {2, 9, "Second newfiles listing"}},
      {k::kNewfile3,
       26,
       KORVA_RUN_FLAG(runNewfiles[2]),
       map(m::kNewfile1 + 2),
       {},
       {2, 10, "Third newfiles listing"}},
      {k::kNewfile4,
       27,
       KORVA_RUN_FLAG(runNewfiles[3]),
       map(m::kNewfile1 + 3),
       {},
       {2, 11, "Fourth newfiles listing"}},
      {k::kNewfile5,
       28,
       KORVA_RUN_FLAG(runNewfiles[4]),
       map(m::kNewfile1 + 4),
       {},
       {2, 12, "Fifth newfiles listing"}},
      {k::kRearc,
       14,
       KORVA_RUN_FLAG(runRearc),
       map(m::kRearc),
       {1, 12, {}, "Re-archive files"},
       {1, 6, "Re-archive files"}},
      {k::kBackup, 1, KORVA_RUN_FLAG(runBackup), kNoAreaMap, {2, 3, {}, "Back up user files (USERS*.BBS)"}},
      {k::kUpload,
       30,
       KORVA_RUN_FLAG(runUploadNotice),
       kNoAreaMap,
       {2, 10, {}, "Post message to users who have uploaded"}},
      {k::kCarrier,
       31,
       KORVA_RUN_FLAG(runCarrierNotice),
       kNoAreaMap,
       {2, 11, {}, "Post message to users who drop carrier"}},
      {k::kNewUser,
       32,
       KORVA_RUN_FLAG(runNewUserNotice),
       kNoAreaMap,
       {2, 12, {}, "Post message to new wsers"}},
      {k::kDlReport,
       33,
       KORVA_RUN_FLAG(runDlReport),
       kNoAreaMap,
       {2, 14, {}, "Generate report of daily downloads"}},
      {k::kUlReport,
       34,
       KORVA_RUN_FLAG(runUlReport),
       kNoAreaMap,
       {2, 13, {}, "Generate report of daily uploads"}},
      {k::kTopUl,
       35,
       KORVA_RUN_FLAG(runTopUl),
       kNoAreaMap,
       {2, 16, "TOP(LOW)UL", "Create top/low uploaders bulletin"}},
      {k::kTopDl,
       36,
       KORVA_RUN_FLAG(runTopDl),
       kNoAreaMap,
       {2, 17, "TOP(LOW)DL", "Create top/low downloaders bulletin"}},
      {k::kTopPost,
       37,
       KORVA_RUN_FLAG(runTopPost),
       kNoAreaMap,
       {2, 18, "TOP(LOW)POST", "Create top/low message posters bulletin"}},
      {k::kTopCall,
       38,
       KORVA_RUN_FLAG(runTopCall),
       kNoAreaMap,
       {2, 19, "TOP(LOW)CALL", "Create top/low callers bulletin"}},
      {k::kLowUl, 39, KORVA_RUN_FLAG(runLowUl)},
      {k::kLowDl, 40, KORVA_RUN_FLAG(runLowDl)},
      {k::kLowPost, 41, KORVA_RUN_FLAG(runLowPost)},
      {k::kLowCall, 42, KORVA_RUN_FLAG(runLowCall)},
      {k::kTopFile,
       43,
       KORVA_RUN_FLAG(runTopFile),
       map(m::kTopFile),
       {2, 15, "TOP(LOW)FILE", "Create top/low files bulletin"},
       {1, 12, "Most popular files"}},
      {k::kLowFile, 44, KORVA_RUN_FLAG(runLowFile), map(m::kLowFile), {}, {1, 13, "Least popular files"}},
      {k::kDaily,
       0,
       KORVA_RUN_FLAG(runDaily),
       kNoAreaMap,
       {1, 15, {}, "Perform daily maintenance - DAILY.CTL"}},
      {k::kWeekly,
       0,
       KORVA_RUN_FLAG(runWeekly),
       kNoAreaMap,
       {1, 16, {}, "Perform weekly maintenance - WEEKLY.CTL"}},
      {k::kMonthly,
       0,
       KORVA_RUN_FLAG(runMonthly),
       kNoAreaMap,
       {1, 17, {}, "Perform monthly maintenance - MONTHLY.CTL"}},
      {k::kArcLog, 46, KORVA_RUN_FLAG(runArcLog), kNoAreaMap, {1, 18, {}, "Archive logfile(s)"}},
      {k::kPack,
       47,
       KORVA_RUN_FLAG(runPack),
       map(m::kPack),
       {2, 1, {}, "Pack the file database"},
       {1, 3, "Pack the file database"}},
      {k::kKillHead,
       0,
       nullptr,
       kNoAreaMap,
       {2, 20, {}, "Remove headers from file listings - parameter only"}},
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
