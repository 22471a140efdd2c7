/*
 * Builds the fixed tables that describe the dialogs: titles, rectangles and, for each control, the
 * record field behind it. Small helpers look a field up by name and turn it into an input row,
 * whose two functions carry text to and from the record, or into a check-box item. The build
 * functions group these into dialogs, and the public functions build each group on first use and
 * hand out references into it. Order matters: dialogs are found by enum value or index, check
 * boxes by bit position.
 */
#include "korvacfg/dialog_tables.h"

#include <array>

namespace korva::editor {

namespace {

using R = ConfigurationRecord;

// An input line that edits the text field of that name.
InputRow textRow(std::string_view name, int maxLength, CheckKind check, int inputRight = 0) {
  // Both functions below refer to the field object itself, not to this local name, so they stay
  // valid after the return as long as the field outlives the row. The rows end up in static tables
  // that last until the program ends, so configField must hand out an object that lasts as long.
  const ConfigField& field = configField(name);
  return {.label = field.label,
          .maxLength = maxLength,
          .check = check,
          .inputRight = inputRight,
          .load = [&field](const R& r) { return fieldText(r, field); },
          .store = [&field](R& r, const std::string& text) { setFieldText(r, field, text); }};
}

// An input line that edits the word field of that name as decimal text.
InputRow wordRow(std::string_view name, int maxLength, CheckKind check, int inputRight = 0) {
  // The store function tests the full 16-bit range before the cast, so 70000 does not wrap to 4464
  // but leaves the field alone; tighter limits are left to the row's check.
  const ConfigField& field = configField(name);
  return {.label = field.label,
          .maxLength = maxLength,
          .check = check,
          .inputRight = inputRight,
          .load = [&field](const R& r) { return std::to_string(fieldWord(r, field)); },
          .store =
              [&field](R& r, const std::string& text) {
                // Only digits reach here (accepted texts passed their check,
                // others are the loaded value); anything else leaves the field
                // alone.
                if (isNumberInRange(text, 0, 65535))
                  setFieldWord(r, field, static_cast<std::uint16_t>(std::stoul(text)));
              }};
}

// Bounds of the two buttons of the path, bulletin and listing dialogs.
tui::Rect acceptAt(int line) { return {13, line, 23, line + 2}; }
tui::Rect discardAt(int line) { return {36, line, 46, line + 2}; }

// A check box for the flag or Y/N field of that name.
OptionItem item(std::string_view name) {
  const ConfigField& field = configField(name);
  return {field.label, &field};
}

// The order of the four tables must follow OptionDialog, because optionDialogTable uses the enum
// value as the index. Within a table the position of an item is its bit in the dialog's word,
// which loadWord and storeWord use alike; the word has 16 bits, so a table can hold at most 16
// items.
std::vector<OptionDialogTable> buildOptionTables() {
  std::vector<OptionDialogTable> t;
  // Fifteen boxes take bits 0 to 14: runAbc is bit 0, moveInsteadOfKill bit 14. The box rectangle
  // gives each item one line, 2 to 16, so a further item needs a taller rectangle and lower
  // buttons.
  t.push_back({.title = "File Area Options",
               .bounds = {13, 1, 66, 22},
               .boxes = {2, 2, 50, 17},
               .accept = {10, 18, 20, 20},
               .discard = {30, 18, 40, 20},
               .items = {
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
  t.push_back({.title = "Bulletin Options",
               .bounds = {13, 1, 66, 21},
               .boxes = {2, 2, 50, 16},
               .accept = {10, 17, 20, 19},
               .discard = {34, 17, 44, 19},
               .items = {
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
  t.push_back({.title = "Message/Maintenance Options",
               .bounds = {12, 4, 65, 16},
               .boxes = {2, 2, 50, 8},
               .accept = {10, 9, 20, 11},
               .discard = {30, 9, 40, 11},
               .items = {
                   item("runUploadNotice"),
                   item("runCarrierNotice"),
                   item("runNewUserNotice"),
                   item("runDaily"),
                   item("runWeekly"),
                   item("runMonthly"),
               }});
  t.push_back({.title = "Other Options",
               .bounds = {13, 2, 65, 21},
               .boxes = {2, 2, 50, 15},
               .accept = {10, 16, 20, 18},
               .discard = {30, 16, 40, 18},
               .items = {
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
  t.push_back({.title = "System Paths",
               .bounds = {10, 0, 67, 23},
               .accept = acceptAt(20),
               .discard = discardAt(20),
               .rows = {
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
  t.push_back({.title = "Bulletin Paths - 1",
               .bounds = {10, 1, 67, 18},
               .accept = acceptAt(14),
               .discard = discardAt(14),
               .rows = {
                   textRow("messageUsageBulletin", 85, C::kBulletinName),
                   textRow("fileAreaBulletin", 85, C::kBulletinName),
                   textRow("dailyUploadsBulletin", 85, C::kBulletinName),
                   textRow("dailyDownloadsBulletin", 85, C::kBulletinName),
                   textRow("mostPopularFilesBulletin", 85, C::kBulletinName),
                   textRow("leastPopularFilesBulletin", 85, C::kBulletinName),
               }});
  t.push_back({.title = "Bulletin Paths - 2",
               .bounds = {10, 1, 67, 22},
               .accept = acceptAt(18),
               .discard = discardAt(18),
               .rows = {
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
    InputDialogTable allfiles{.title = "Allfile Listings",
                              .bounds = {10, 5, 67, 20},
                              .accept = acceptAt(12),
                              .discard = discardAt(12),
                              .rows = {}};
    // Field names count the listings from 1, so the first row edits allfilesListings[1].
    for (std::size_t i = 1; i <= kListingCount; ++i)
      allfiles.rows.push_back(textRow("allfilesListings[" + std::to_string(i) + "]", 85, C::kFileName));
    // This must stay the fourth table pushed, since kAllfileListings has the value 3.
    t.push_back(std::move(allfiles));
  }
  t.push_back({.title = "Other Information",
               .bounds = {10, 1, 67, 22},
               .accept = acceptAt(18),
               .discard = discardAt(18),
               .rows = {
                   wordRow("killDays", 5, C::kNumber64000),
                   wordRow("killDaysNoDownload", 5, C::kNumber64000),
                   textRow("missingDescription", 40, C::kNotEmpty),
                   wordRow("postArea", 3, C::kNumber200),
                   textRow("virusScanner", 30, C::kNotEmpty),
                   textRow("virusScannerParameters", 30, C::kNotEmpty),
                   wordRow("topLeastUsers", 5, C::kNumber64000),
                   wordRow("topLeastFiles", 5, C::kNumber64000),
               }});
  // This dialog is only 34 columns wide, so it sets its own edges instead of the defaults: the
  // input runs over columns 25 to 29, and Discard ends at 30, whereas discardAt would place it up
  // to column 46, outside the frame.
  t.push_back({.title = "Archive Types",
               .bounds = {23, 3, 57, 18},
               .labelRight = 25,
               .inputLeft = 25,
               .inputRight = 30,
               .accept = {5, 12, 15, 14},
               .discard = {20, 12, 30, 14},
               .rows = {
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
  // The names count from 1 and the vector from 0: the table for newfilesListings[1] is element 0,
  // which newfileDialogTable(0) returns.
  for (std::size_t i = 1; i <= kListingCount; ++i) {
    const std::string listing = "newfilesListings[" + std::to_string(i) + "]";
    // The age gets its own right edge, 30, so its input is eight columns wide instead of the usual
    // 32.
    t.push_back({.title = "Newfile Information",
                 .bounds = {10, 5, 67, 14},
                 .accept = acceptAt(6),
                 .discard = discardAt(6),
                 .rows = {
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
    // The prefix has a right edge of 26, which gives it four columns for its two characters; the
    // other two rows use the dialog's usual edge.
    t.push_back({.title = "Logfile Information",
                 .bounds = {10, 5, 67, 16},
                 .accept = acceptAt(8),
                 .discard = discardAt(8),
                 .rows = {
                     textRow(slot + ".path", 85, CheckKind::kFileName),
                     textRow(slot + ".prefix", 2, CheckKind::kNone, 26),
                     textRow(slot + ".directory", 85, CheckKind::kExistingDirectory),
                 }});
  }
  return t;
}

// Each table is one column of the archiver records and each row one archiver, so four tables of
// seven rows cover 28 fields.
std::vector<InputDialogTable> buildArchiverTables() {
  // Rows show the archivers in another order than the record keeps them;
  // each row's label comes with its field.
  static constexpr std::array<std::string_view, kArchiverCount> kRowTypes = {"ARC", "ARJ", "LZH", "PAK",
                                                                             "ZIP", "ZOO", "SQZ"};
  // kTitles and kColumns run in parallel and both follow ArchiverColumn, whose value
  // archiverDialogTable uses as the index; reordering one alone would put a title over the wrong
  // fields.
  static constexpr std::array<const char*, 4> kTitles = {
      "Compression Programs", "Decompression Programs", "Compression Parameters", "Decompression Parameters"};
  static constexpr std::array<const char*, 4> kColumns = {"compressProgram", "decompressProgram",
                                                          "compressParameters", "decompressParameters"};
  std::vector<InputDialogTable> t;
  for (std::size_t column = 0; column < 4; ++column) {
    InputDialogTable table{.title = kTitles[column],
                           .bounds = {13, 3, 70, 22},
                           .labelRight = 12,
                           .inputLeft = 12,
                           .accept = {13, 16, 23, 18},
                           .discard = {36, 16, 46, 18},
                           .rows = {}};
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

// The static is built on the first call, once even with several threads, and lives until the
// program ends, so callers may keep the reference. The index is not checked: which must be one of
// the enumerators.
const OptionDialogTable& optionDialogTable(OptionDialog which) {
  static const std::vector<OptionDialogTable> tables = buildOptionTables();
  return tables[static_cast<std::size_t>(which)];
}

const InputDialogTable& inputDialogTable(InputDialog which) {
  static const std::vector<InputDialogTable> tables = buildInputTables();
  return tables[static_cast<std::size_t>(which)];
}

// Takes an index from 0, one less than the number in the field name. at() throws std::out_of_range
// for a listing past the end, and also for a negative one, since the cast makes it a huge value.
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
