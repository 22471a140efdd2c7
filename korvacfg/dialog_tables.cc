#include "korvacfg/dialog_tables.h"

#include <array>

namespace korva::editor {

namespace {

using R = ConfigurationRecord;

// An input line that edits the text field of that name.
InputRow textRow(std::string_view name, int maxLength, CheckKind check, int inputRight = 0) {
  const ConfigField& field = configField(name);
  InputRow row{field.label, maxLength, check, inputRight, {}, {}};
  row.load = [&field](const R& r) { return fieldText(r, field); };
  row.store = [&field](R& r, const std::string& text) { setFieldText(r, field, text); };
  return row;
}

// An input line that edits the word field of that name as decimal text.
InputRow wordRow(std::string_view name, int maxLength, CheckKind check, int inputRight = 0) {
  const ConfigField& field = configField(name);
  InputRow row{field.label, maxLength, check, inputRight, {}, {}};
  row.load = [&field](const R& r) { return std::to_string(fieldWord(r, field)); };
  row.store = [&field](R& r, const std::string& text) {
    // Only digits reach here (accepted texts passed their check, others are
    // the loaded value); anything else leaves the field alone.
    if (isNumberInRange(text, 0, 65535)) setFieldWord(r, field, static_cast<std::uint16_t>(std::stoul(text)));
  };
  return row;
}

// Bounds of the two buttons of the path, bulletin and listing dialogs.
tui::Rect acceptAt(int line) { return {13, line, 23, line + 2}; }
tui::Rect discardAt(int line) { return {36, line, 46, line + 2}; }

// A check box for the flag or Y/N field of that name.
OptionItem item(std::string_view name) {
  const ConfigField& field = configField(name);
  return {field.label, &field};
}

std::vector<OptionDialogTable> buildOptionTables() {
  std::vector<OptionDialogTable> t;
  t.push_back({"File Area Options",
               {13, 1, 66, 22},
               {2, 2, 50, 17},
               {10, 18, 20, 20},
               {30, 18, 40, 20},
               {
                   item("runAbc"),
                   item("runPack"),
                   item("runDlCount"),
                   item("runFreqCount"),
                   item("runAddHead"),
                   item("runKillOrp"),
                   item("runAddMsng"),
                   item("importDescriptionFiles"),
                   item("runBak"),
                   item("runRearc"),
                   item("runComment"),
                   item("runKillOld"),
                   item("runXdays"),
                   item("runXdaysDl"),
                   item("moveInsteadOfKill"),
               }});
  t.push_back({"Bulletin Options",
               {13, 1, 66, 21},
               {2, 2, 50, 16},
               {10, 17, 20, 19},
               {34, 17, 44, 19},
               {
                   item("runDlReport"),
                   item("runUlReport"),
                   item("runMsgAct"),
                   item("runFileReport"),
                   item("runTopUl"),
                   item("runTopDl"),
                   item("runTopCall"),
                   item("runTopPost"),
                   item("runLowUl"),
                   item("runLowDl"),
                   item("runLowPost"),
                   item("runLowCall"),
                   item("runTopFile"),
                   item("runLowFile"),
               }});
  t.push_back({"Message/Maintenance Options",
               {12, 4, 65, 16},
               {2, 2, 50, 8},
               {10, 9, 20, 11},
               {30, 9, 40, 11},
               {
                   item("runUploadNotice"),
                   item("runCarrierNotice"),
                   item("runNewUserNotice"),
                   item("runDaily"),
                   item("runWeekly"),
                   item("runMonthly"),
               }});
  t.push_back({"Other Options",
               {13, 2, 65, 21},
               {2, 2, 50, 15},
               {10, 16, 20, 18},
               {30, 16, 40, 18},
               {
                   item("runClean"),
                   item("runScanA"),
                   item("runScanB"),
                   item("runBackup"),
                   item("runSwitch"),
                   item("deleteAllfilesAfterArchive"),
                   item("deleteNewfilesAfterArchive"),
                   item("deleteLogfilesAfterArchive"),
                   item("useHandlesInBulletins"),
                   item("monthlyLogArchive"),
                   item("deleteDailyLogArchives"),
                   item("monthlyUserFileArchive"),
                   item("deleteDailyUserFileArchives"),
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
                   textRow("systemPath", 85, C::kExistingDirectory),
                   textRow("korvaLogFile", 85, C::kFileName),
                   textRow("raLogFile", 85, C::kFileName),
                   textRow("mailerLogFile", 85, C::kFileName),
                   textRow("userFileBackupPath", 85, C::kExistingDirectory),
                   textRow("ticDirectory", 85, C::kExistingDirectory),
                   textRow("ticConfigFile", 85, C::kFileName),
                   textRow("tempDirectory", 85, C::kExistingDirectory),
                   textRow("workDirectory", 85, C::kExistingDirectory),
               }});
  t.push_back({"Bulletin Paths - 1",
               {10, 1, 67, 18},
               22,
               22,
               54,
               acceptAt(14),
               discardAt(14),
               {
                   textRow("messageUsageBulletin", 85, C::kBulletinName),
                   textRow("fileAreaBulletin", 85, C::kBulletinName),
                   textRow("dailyUploadsBulletin", 85, C::kBulletinName),
                   textRow("dailyDownloadsBulletin", 85, C::kBulletinName),
                   textRow("mostPopularFilesBulletin", 85, C::kBulletinName),
                   textRow("leastPopularFilesBulletin", 85, C::kBulletinName),
               }});
  t.push_back({"Bulletin Paths - 2",
               {10, 1, 67, 22},
               22,
               22,
               54,
               acceptAt(18),
               discardAt(18),
               {
                   textRow("lowUploadersBulletin", 85, C::kBulletinName),
                   textRow("lowDownloadersBulletin", 85, C::kBulletinName),
                   textRow("lowPostersBulletin", 85, C::kBulletinName),
                   textRow("lowCallersBulletin", 85, C::kBulletinName),
                   textRow("topUploadersBulletin", 85, C::kBulletinName),
                   textRow("topDownloadersBulletin", 85, C::kBulletinName),
                   textRow("topCallersBulletin", 85, C::kBulletinName),
                   textRow("topPostersBulletin", 85, C::kBulletinName),
               }});
  {
    InputDialogTable allfiles{"Allfile Listings", {10, 5, 67, 20}, 22, 22, 54,
                              acceptAt(12),       discardAt(12),   {}};
    for (std::size_t i = 1; i <= kListingCount; ++i)
      allfiles.rows.push_back(textRow("allfilesListings[" + std::to_string(i) + "]", 85, C::kFileName));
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
                   wordRow("killDays", 5, C::kNumber64000),
                   wordRow("killDaysNoDownload", 5, C::kNumber64000),
                   textRow("missingDescription", 40, C::kNotEmpty),
                   wordRow("postArea", 3, C::kNumber200),
                   textRow("virusScanner", 30, C::kNotEmpty),
                   textRow("virusScannerParameters", 30, C::kNotEmpty),
                   wordRow("topLeastUsers", 5, C::kNumber64000),
                   wordRow("topLeastFiles", 5, C::kNumber64000),
               }});
  t.push_back({"Archive Types",
               {23, 3, 57, 18},
               25,
               25,
               30,
               {5, 12, 15, 14},
               {20, 12, 30, 14},
               {
                   textRow("allfilesArchiveType", 3, C::kArchiveType),
                   textRow("newfilesArchiveType", 3, C::kArchiveType),
                   textRow("logfileArchiveType", 3, C::kArchiveType),
                   textRow("backupArchiveType", 3, C::kArchiveType),
                   textRow("rearchiveType", 3, C::kArchiveType),
               }});
  return t;
}

std::vector<InputDialogTable> buildNewfileTables() {
  std::vector<InputDialogTable> t;
  for (std::size_t i = 1; i <= kListingCount; ++i) {
    const std::string listing = "newfilesListings[" + std::to_string(i) + "]";
    t.push_back({"Newfile Information",
                 {10, 5, 67, 14},
                 22,
                 22,
                 54,
                 acceptAt(6),
                 discardAt(6),
                 {
                     textRow(listing + ".path", 85, CheckKind::kFileName),
                     wordRow(listing + ".ageDays", 5, CheckKind::kNumber64000, 30),
                 }});
  }
  return t;
}

std::vector<InputDialogTable> buildLogfileTables() {
  std::vector<InputDialogTable> t;
  for (std::size_t i = 1; i <= kLogfileCount; ++i) {
    const std::string slot = "logfiles[" + std::to_string(i) + "]";
    t.push_back({"Logfile Information",
                 {10, 5, 67, 16},
                 22,
                 22,
                 54,
                 acceptAt(8),
                 discardAt(8),
                 {
                     textRow(slot + ".path", 85, CheckKind::kFileName),
                     textRow(slot + ".prefix", 2, CheckKind::kNone, 26),
                     textRow(slot + ".directory", 85, CheckKind::kExistingDirectory),
                 }});
  }
  return t;
}

std::vector<InputDialogTable> buildArchiverTables() {
  // Rows show the archivers in another order than the record keeps them;
  // each row's label comes with its field.
  static constexpr std::array<std::string_view, kArchiverCount> kRowTypes = {"ARC", "ARJ", "LZH", "PAK",
                                                                             "ZIP", "ZOO", "SQZ"};
  static constexpr std::array<const char*, 4> kTitles = {
      "Compression Programs", "Decompression Programs", "Compression Parameters", "Decompression Parameters"};
  static constexpr std::array<const char*, 4> kColumns = {"compressProgram", "decompressProgram",
                                                          "compressParameters", "decompressParameters"};
  std::vector<InputDialogTable> t;
  for (std::size_t column = 0; column < 4; ++column) {
    InputDialogTable table{kTitles[column],  {13, 3, 70, 22},  12, 12, 54,
                           {13, 16, 23, 18}, {36, 16, 46, 18}, {}};
    for (std::string_view type : kRowTypes) {
      // Programs and parameters keep their letter case: the host tells zip
      // from ZIP and -o from -O.
      table.rows.push_back(
          textRow("archivers[" + std::string(type) + "]." + kColumns[column], 30, CheckKind::kProgramName));
    }
    t.push_back(std::move(table));
  }
  return t;
}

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
