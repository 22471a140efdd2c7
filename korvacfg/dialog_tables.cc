#include "korvacfg/dialog_tables.h"

#include <array>

namespace korva::editor {

namespace {

using R = ConfigurationRecord;

// `access` is a generic lambda that names the field of a record, const or
// not: [](auto& r) -> auto& { return r.systemPath; }.
template <class Access>
InputRow textRow(std::string label, int maxLength, CheckKind check, Access access, int inputRight = 0) {
  InputRow row{std::move(label), maxLength, check, inputRight, {}, {}};
  row.load = [access](const R& r) { return access(r).text(); };
  row.store = [access](R& r, const std::string& text) { access(r).assign(text); };
  return row;
}

template <class Access>
InputRow wordRow(std::string label, int maxLength, CheckKind check, Access access, int inputRight = 0) {
  InputRow row{std::move(label), maxLength, check, inputRight, {}, {}};
  row.load = [access](const R& r) { return std::to_string(access(r)); };
  row.store = [access](R& r, const std::string& text) {
    // Only digits reach here (accepted texts passed their check, others are
    // the loaded value); anything else leaves the field alone.
    if (isNumberInRange(text, 0, 65535)) access(r) = static_cast<std::uint16_t>(std::stoul(text));
  };
  return row;
}

// Names a field of the record for textRow and wordRow.
#define FIELD(name) \
  [](auto& r) -> auto& { return r.name; }  // NOLINT(bugprone-macro-parentheses)

// Bounds of the two buttons of the path, bulletin and listing dialogs.
tui::Rect acceptAt(int line) { return {13, line, 23, line + 2}; }
tui::Rect discardAt(int line) { return {36, line, 46, line + 2}; }

OptionItem flag(std::string text, std::uint8_t R::*field) {
  return {std::move(text), OptionItem::Kind::kFlag, field};
}
OptionItem yesNo(std::string text, std::uint8_t R::*field) {
  return {std::move(text), OptionItem::Kind::kYesNo, field};
}
// A Y/N setting that korva takes as yes unless it holds N.
OptionItem yesUnlessNo(std::string text, std::uint8_t R::*field) {
  return {std::move(text), OptionItem::Kind::kNoOnlyIfN, field};
}

// Sub-items read as indented parts of the item above them.
const std::string kSub = "\xC0\xC4";

std::vector<OptionDialogTable> buildOptionTables() {
  std::vector<OptionDialogTable> t;
  t.push_back(
      {"File Area Options",
       {13, 1, 66, 22},
       {2, 2, 50, 17},
       {10, 18, 20, 20},
       {30, 18, 40, 20},
       {
           flag("~A~lphabetize file listings", &R::runAbc),
           flag("Pack file ~d~atabase", &R::runPack),
           flag("~U~pdate Counters For Downloads", &R::runDlCount),
           flag("U~p~date Counters For FREQS", &R::runFreqCount),
           flag("Add ~H~eaders To File Listings", &R::runAddHead),
           flag("~R~emove Orphan Descriptions", &R::runKillOrp),
           flag("Add ~M~issing Files To Listings", &R::runAddMsng),
           yesUnlessNo(kSub + "Import FILE_ID.DI~Z~/DESC.SDI if available", &R::importDescriptionFiles),
           flag("Ma~k~e Backups Of File Database", &R::runBak),
           flag("R~e~archive Files", &R::runRearc),
           flag("Add ~C~omments To Files", &R::runComment),
           flag("K~i~ll Old Files When .TICs Arrive", &R::runKillOld),
           flag("Kill Files After ~X~ Days", &R::runXdays),
           flag("Kill Files After X Days and ~N~o D/L", &R::runXdaysDl),
           yesUnlessNo(kSub + "Mo~v~e Files Instead Of Killing Them", &R::moveInsteadOfKill),
       }});
  t.push_back({"Bulletin Options",
               {13, 1, 66, 21},
               {2, 2, 50, 16},
               {10, 17, 20, 19},
               {34, 17, 44, 19},
               {
                   flag("Create Report Of Daily ~D~ownloads", &R::runDlReport),
                   flag("Create Report Of Daily ~U~ploads", &R::runUlReport),
                   flag("Create Report Of ~M~essage Base Usage", &R::runMsgAct),
                   flag("Create Report Of ~F~ile Areas", &R::runFileReport),
                   flag("Create Top U~p~loaders Bulletin", &R::runTopUl),
                   flag("Create Top D~o~wnloaders Bulletin", &R::runTopDl),
                   flag("Create Top Ca~l~lers Bulletin", &R::runTopCall),
                   flag("Create Top M~e~ssage Posters Bulletin", &R::runTopPost),
                   flag("Create Low Uploade~r~s Bulletin", &R::runLowUl),
                   flag("Create Low Do~w~nloaders Bulletin", &R::runLowDl),
                   flag("Create Low Messa~g~e Posters Bulletin", &R::runLowPost),
                   flag("Create Low Caller~s~ Bulletin", &R::runLowCall),
                   flag("Create Most Popular F~i~les Bulletin", &R::runTopFile),
                   flag("Create Least Popul~a~r Files Bulletin", &R::runLowFile),
               }});
  t.push_back({"Message/Maintenance Options",
               {12, 4, 65, 16},
               {2, 2, 50, 8},
               {10, 9, 20, 11},
               {30, 9, 40, 11},
               {
                   flag("Send Message To Users Who ~U~pload", &R::runUploadNotice),
                   flag("Send Message To Users Who Drop ~C~arrier", &R::runCarrierNotice),
                   flag("Send Message To ~N~ew Users", &R::runNewUserNotice),
                   flag("Perform ~D~aily Maintenance", &R::runDaily),
                   flag("Perform ~W~eekly Maintenance", &R::runWeekly),
                   flag("Perform ~M~onthly Maintenance", &R::runMonthly),
               }});
  t.push_back({"Other Options",
               {13, 2, 65, 21},
               {2, 2, 50, 15},
               {10, 16, 20, 18},
               {30, 16, 40, 18},
               {
                   flag("~C~lean Up User File", &R::runClean),
                   flag("Scan Files For Viruses (~A~)", &R::runScanA),
                   flag("Scan Files For Viruses (~B~)", &R::runScanB),
                   flag("Back Up User F~i~les", &R::runBackup),
                   flag("Pick ~R~andom Menus/Screens", &R::runSwitch),
                   yesNo("Dele~t~e Allfiles Text After Archived", &R::deleteAllfilesAfterArchive),
                   yesNo("Delete ~N~ewfiles Text After Archived", &R::deleteNewfilesAfterArchive),
                   yesNo("Delete Lo~g~files After Archived", &R::deleteLogfilesAfterArchive),
                   yesNo("Use ~h~andles in bulletins", &R::useHandlesInBulletins),
                   flag("Add daily log archives to ~m~onthly archive", &R::monthlyLogArchive),
                   yesNo(kSub + "~D~elete daily logfile archives", &R::deleteDailyLogArchives),
                   flag("Add user file archives to mon~t~hly archive", &R::monthlyUserFileArchive),
                   yesNo(kSub + "D~e~lete daily user file archives", &R::deleteDailyUserFileArchives),
               }});
  return t;
}

std::vector<InputDialogTable> buildInputTables() {
  using C = CheckKind;
  std::vector<InputDialogTable> t;
  t.push_back({"System Paths",
               {10, 0, 67, 23},
               22,
               22,
               54,
               acceptAt(20),
               discardAt(20),
               {
                   textRow("~K~ORVA System Path", 85, C::kExistingDirectory, FIELD(systemPath)),
                   textRow("KOR~V~A Logfile", 85, C::kFileName, FIELD(korvaLogFile)),
                   textRow("R~A~ Logfile", 85, C::kFileName, FIELD(raLogFile)),
                   textRow("~M~ailer Logfile", 85, C::kFileName, FIELD(mailerLogFile)),
                   textRow("~U~ser File Backups", 85, C::kExistingDirectory, FIELD(userFileBackupPath)),
                   textRow(".~T~IC Files", 85, C::kExistingDirectory, FIELD(ticDirectory)),
                   textRow("T~I~C Configuration", 85, C::kFileName, FIELD(ticConfigFile)),
                   textRow("T~e~mp Directory", 85, C::kExistingDirectory, FIELD(tempDirectory)),
                   textRow("~W~ork Directory", 85, C::kExistingDirectory, FIELD(workDirectory)),
               }});
  t.push_back({"Bulletin Paths - 1",
               {10, 1, 67, 18},
               22,
               22,
               54,
               acceptAt(14),
               discardAt(14),
               {
                   textRow("~M~essage Base", 85, C::kBulletinName, FIELD(messageUsageBulletin)),
                   textRow("~F~ile Area", 85, C::kBulletinName, FIELD(fileAreaBulletin)),
                   textRow("~D~aily Uploads", 85, C::kBulletinName, FIELD(dailyUploadsBulletin)),
                   textRow("D~a~ily Downloads", 85, C::kBulletinName, FIELD(dailyDownloadsBulletin)),
                   textRow("Most ~P~opular Files", 85, C::kBulletinName, FIELD(mostPopularFilesBulletin)),
                   textRow("~L~east Popular Files", 85, C::kBulletinName, FIELD(leastPopularFilesBulletin)),
               }});
  t.push_back({"Bulletin Paths - 2",
               {10, 1, 67, 22},
               22,
               22,
               54,
               acceptAt(18),
               discardAt(18),
               {
                   textRow("Low ~U~ploaders", 85, C::kBulletinName, FIELD(lowUploadersBulletin)),
                   textRow("Low ~D~ownloaders", 85, C::kBulletinName, FIELD(lowDownloadersBulletin)),
                   textRow("Low ~M~essage Posters", 85, C::kBulletinName, FIELD(lowPostersBulletin)),
                   textRow("Low ~C~allers", 85, C::kBulletinName, FIELD(lowCallersBulletin)),
                   textRow("Top ~U~ploaders", 85, C::kBulletinName, FIELD(topUploadersBulletin)),
                   textRow("Top ~D~ownloaders", 85, C::kBulletinName, FIELD(topDownloadersBulletin)),
                   textRow("Top ~C~allers", 85, C::kBulletinName, FIELD(topCallersBulletin)),
                   textRow("Top ~P~osters", 85, C::kBulletinName, FIELD(topPostersBulletin)),
               }});
  {
    InputDialogTable allfiles{"Allfile Listings", {10, 5, 67, 20}, 22, 22, 54,
                              acceptAt(12),       discardAt(12),   {}};
    static constexpr std::array<const char*, 5> kLabels = {"~1~st Allfiles List", "~2~nd Allfiles List",
                                                           "~3~rd Allfiles List", "~4~th Allfiles List",
                                                           "~5~th Allfiles List"};
    for (std::size_t i = 0; i < kListingCount; ++i) {
      allfiles.rows.push_back(textRow(
          kLabels[i], 85, C::kFileName, [i](auto& r) -> auto& { return r.allfilesListings[i]; }));
    }
    t.push_back(std::move(allfiles));
  }
  t.push_back({"Other Information",
               {10, 1, 67, 22},
               22,
               22,
               54,
               acceptAt(18),
               discardAt(18),
               {
                   wordRow("D~a~ys Delete", 5, C::kNumber64000, FIELD(killDays)),
                   wordRow("Da~y~s Delete No D/L", 5, C::kNumber64000, FIELD(killDaysNoDownload)),
                   textRow("~M~issing Desc.", 40, C::kNotEmpty, FIELD(missingDescription)),
                   wordRow("A~r~ea To Post", 3, C::kNumber200, FIELD(postArea)),
                   textRow("~V~irus Scanner", 30, C::kNotEmpty, FIELD(virusScanner)),
                   textRow("V~i~rus Paramters", 30, C::kNotEmpty, FIELD(virusScannerParameters)),
                   wordRow("~T~op/Least Users", 5, C::kNumber64000, FIELD(topLeastUsers)),
                   wordRow("Top/~L~east Files", 5, C::kNumber64000, FIELD(topLeastFiles)),
               }});
  t.push_back({"Archive Types",
               {23, 3, 57, 18},
               25,
               25,
               30,
               {5, 12, 15, 14},
               {20, 12, 30, 14},
               {
                   textRow("~A~llfiles Archive Type", 3, C::kArchiveType, FIELD(allfilesArchiveType)),
                   textRow("~N~ewfiles Archive Type", 3, C::kArchiveType, FIELD(newfilesArchiveType)),
                   textRow("~L~ogfile Archive Type", 3, C::kArchiveType, FIELD(logfileArchiveType)),
                   textRow("~B~ackup Archive Type", 3, C::kArchiveType, FIELD(backupArchiveType)),
                   textRow("~R~e-Archive Type", 3, C::kArchiveType, FIELD(rearchiveType)),
               }});
  return t;
}

std::vector<InputDialogTable> buildNewfileTables() {
  std::vector<InputDialogTable> t;
  for (std::size_t i = 0; i < kListingCount; ++i) {
    t.push_back(
        {"Newfile Information",
         {10, 5, 67, 14},
         22,
         22,
         54,
         acceptAt(6),
         discardAt(6),
         {
             textRow(
                 "~P~ath/Filename", 85,
                 CheckKind::kFileName, [i](auto& r) -> auto& { return r.newfilesListings[i].path; }),
             wordRow(
                 "~A~ge To Include", 5,
                 CheckKind::kNumber64000, [i](auto& r) -> auto& { return r.newfilesListings[i].ageDays; },
                 30),
         }});
  }
  return t;
}

std::vector<InputDialogTable> buildLogfileTables() {
  std::vector<InputDialogTable> t;
  for (std::size_t i = 0; i < kLogfileCount; ++i) {
    t.push_back(
        {"Logfile Information",
         {10, 5, 67, 16},
         22,
         22,
         54,
         acceptAt(8),
         discardAt(8),
         {
             textRow(
                 "~P~ath/Filename", 85,
                 CheckKind::kFileName, [i](auto& r) -> auto& { return r.logfiles[i].path; }),
             textRow(
                 "~F~irst 2 Letters", 2,
                 CheckKind::kNone, [i](auto& r) -> auto& { return r.logfiles[i].prefix; }, 26),
             textRow(
                 "~D~irectory", 85,
                 CheckKind::kExistingDirectory, [i](auto& r) -> auto& { return r.logfiles[i].directory; }),
         }});
  }
  return t;
}

std::vector<InputDialogTable> buildArchiverTables() {
  // Rows show the archivers in another order than the record keeps them.
  struct RowOf {
    const char* label;
    std::size_t entry;  // 0-based index into archivers
  };
  static constexpr std::array<RowOf, 7> kRows = {{{"~1~ ARC", 0},
                                                  {"~2~ ARJ", 5},
                                                  {"~3~ LZH", 4},
                                                  {"~4~ PAK", 1},
                                                  {"~5~ ZIP", 3},
                                                  {"~6~ ZOO", 2},
                                                  {"~7~ SQZ", 6}}};
  static constexpr std::array<const char*, 4> kTitles = {
      "Compression Programs", "Decompression Programs", "Compression Parameters", "Decompression Parameters"};
  std::vector<InputDialogTable> t;
  for (int column = 0; column < 4; ++column) {
    InputDialogTable table{kTitles[static_cast<std::size_t>(column)],
                           {13, 3, 70, 22},
                           12,
                           12,
                           54,
                           {13, 16, 23, 18},
                           {36, 16, 46, 18},
                           {}};
    for (const RowOf& row : kRows) {
      const std::size_t a = row.entry;
      auto access = [ a, column ](auto& r) -> auto& {
        auto& e = r.archivers[a];
        switch (column) {
          case 0:
            return e.compressProgram;
          case 1:
            return e.decompressProgram;
          case 2:
            return e.compressParameters;
          default:
            return e.decompressParameters;
        }
      };
      // Programs and parameters keep their letter case: the host tells zip
      // from ZIP and -o from -O.
      table.rows.push_back(textRow(row.label, 30, CheckKind::kProgramName, access));
    }
    t.push_back(std::move(table));
  }
  return t;
}

#undef FIELD

}  // namespace

const OptionDialogTable& optionDialogTable(OptionDialog which) {
  static const std::vector<OptionDialogTable> tables = buildOptionTables();
  return tables[static_cast<std::size_t>(which)];
}

const InputDialogTable& inputDialogTable(InputDialog which) {
  static const std::vector<InputDialogTable> tables = buildInputTables();
  return tables[static_cast<std::size_t>(which)];
}

const InputDialogTable& newfileDialogTable(int listing) {
  static const std::vector<InputDialogTable> tables = buildNewfileTables();
  return tables.at(static_cast<std::size_t>(listing));
}

const InputDialogTable& logfileDialogTable(int slot) {
  static const std::vector<InputDialogTable> tables = buildLogfileTables();
  return tables.at(static_cast<std::size_t>(slot));
}

const InputDialogTable& archiverDialogTable(ArchiverColumn column) {
  static const std::vector<InputDialogTable> tables = buildArchiverTables();
  return tables[static_cast<std::size_t>(column)];
}

}  // namespace korva::editor
