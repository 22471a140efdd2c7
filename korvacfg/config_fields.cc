/*
 * Builds the table that ties each configuration field to its bytes, label and dialog, and reads or
 * writes single record fields through it. buildFields runs once, on the first configFields call;
 * findConfigField and configField then search the finished table by name. The accessors at the end
 * take an entry, let checkInRecord refuse those that lie outside the record, encode the whole
 * record to bytes and work at the entry's offset. The setters decode the changed bytes back into
 * the record, so offsets and sizes in the table must match the encoder's layout exactly.
 */
#include "korvacfg/config_fields.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "common/keyword_catalogue.h"
#include "common/text.h"

namespace korva::editor {

namespace {

using K = FieldKind;

// Where the editor edits a field.
constexpr std::string_view kSystemPaths = "System Paths";
constexpr std::string_view kBulletinPaths1 = "Bulletin Paths - 1";
constexpr std::string_view kBulletinPaths2 = "Bulletin Paths - 2";
constexpr std::string_view kAllfileListings = "Allfile Listings";
constexpr std::string_view kNewfileInformation = "Newfile Information";
constexpr std::string_view kLogfileInformation = "Logfile Information";
constexpr std::string_view kOtherInformation = "Other Information";
constexpr std::string_view kArchiveTypes = "Archive Types";
constexpr std::string_view kFileAreaOptions = "File Area Options";
constexpr std::string_view kBulletinOptions = "Bulletin Options";
constexpr std::string_view kMessageMaintenanceOptions = "Message/Maintenance Options";
constexpr std::string_view kOtherOptions = "Other Options";

// Sub-items of an option dialog read as indented parts of the item above.
const std::string kSub = "\xC0\xC4";

// Two texts of 40 characters, each with its length byte: 2 * 41 = 82.
constexpr std::size_t kArchiverStride = 82;
// A path of 85 characters and its length byte.
constexpr std::size_t kPathStride = 86;

// The label of each archiver entry's row in the archiver dialogs.
constexpr std::array<std::string_view, kArchiverCount> kArchiverRowLabels = {
    "~1~ ARC", "~4~ PAK", "~6~ ZOO", "~5~ ZIP", "~3~ LZH", "~2~ ARJ", "~7~ SQZ"};
// This array and the next two are read with the same column number: 0 and 1 are the programs, 2
// and 3 the parameters.
constexpr std::array<std::string_view, 4> kArchiverColumns = {"compressProgram", "decompressProgram",
                                                              "compressParameters", "decompressParameters"};
constexpr std::array<std::string_view, 4> kArchiverDialogs = {
    "Compression Programs", "Decompression Programs", "Compression Parameters", "Decompression Parameters"};
// Offsets of entry 0; entry a lies kArchiverStride * a further on. Seven entries of programs end
// at 7 * 82 = 574, the virus scanner's text takes 41 bytes, and so the parameters start at 615.
// For entry 3, ZIP, the compression program lies at 246 and its parameters at 615 + 246 = 861.
constexpr std::array<std::size_t, 4> kArchiverColumnOffsets = {0, 41, 615, 656};

// Gives "logfiles[1].path" for base "logfiles", index 1 and member "path"; without a member the
// name ends at the bracket.
std::string indexed(std::string_view base, std::size_t i, std::string_view member = {}) {
  std::string name = std::string(base) + "[" + std::to_string(i) + "]";
  if (!member.empty()) name += "." + std::string(member);
  return name;
}

// The offsets are written out by hand, so a field's offset plus its size must give the offset of
// the next one. A changed size or count shifts what follows it, and the table itself does not
// check this.
std::vector<ConfigField> buildFields() {
  std::vector<ConfigField> f;
  auto add = [&f](std::string name, std::size_t offset, K kind, std::size_t size, std::string label,
                  std::string_view place = {}) {
    f.push_back({std::move(name), offset, kind, size, std::move(label), std::string(place)});
  };
  // Takes the number of characters and stores one byte more for the length byte;
  // ConfigField::capacity takes that byte off again.
  auto text = [&add](std::string name, std::size_t offset, std::size_t capacity, std::string label,
                     std::string_view place) {
    add(std::move(name), offset, K::kText, capacity + 1, label, place);
  };

  // Offset 0 here belongs to the header, not to the record, whose own offset 0 is the first
  // archiver program. Only the kind tells the two apart.
  add("areaMapBytes", 0, K::kMapSize, 2, "bytes of each area map (follows FILES.RA)");

  // The two programs of each entry lie together, then the two parameters.
  for (std::size_t a = 0; a < kArchiverCount; ++a) {
    for (std::size_t column = 0; column < 2; ++column) {
      text("archivers[" + std::string(kArchiveTypeNames[a]) + "]." + std::string(kArchiverColumns[column]),
           kArchiverColumnOffsets[column] + kArchiverStride * a, 40, std::string(kArchiverRowLabels[a]),
           kArchiverDialogs[column]);
    }
  }
  text("virusScanner", 574, 40, "~V~irus Scanner", kOtherInformation);
  // The same entries again for columns 2 and 3. A single loop over all four columns would put the
  // parameters ahead of the virus scanner and break the offset order.
  for (std::size_t a = 0; a < kArchiverCount; ++a) {
    for (std::size_t column = 2; column < 4; ++column) {
      text("archivers[" + std::string(kArchiveTypeNames[a]) + "]." + std::string(kArchiverColumns[column]),
           kArchiverColumnOffsets[column] + kArchiverStride * a, 40, std::string(kArchiverRowLabels[a]),
           kArchiverDialogs[column]);
    }
  }
  text("virusScannerParameters", 1189, 40, "V~i~rus Paramters", kOtherInformation);
  add("postArea", 1230, K::kWord, 2, "A~r~ea To Post", kOtherInformation);
  add("topLeastUsers", 1232, K::kWord, 2, "~T~op/Least Users", kOtherInformation);
  add("topLeastFiles", 1234, K::kWord, 2, "Top/~L~east Files", kOtherInformation);
  add("killDays", 1236, K::kWord, 2, "D~a~ys Delete", kOtherInformation);
  add("killDaysNoDownload", 1238, K::kWord, 2, "Da~y~s Delete No D/L", kOtherInformation);
  // Three characters and a length byte make 4 bytes, hence the steps 1240, 1244, 1248, 1252 and
  // 1256.
  text("rearchiveType", 1240, 3, "~R~e-Archive Type", kArchiveTypes);
  text("allfilesArchiveType", 1244, 3, "~A~llfiles Archive Type", kArchiveTypes);
  text("logfileArchiveType", 1248, 3, "~L~ogfile Archive Type", kArchiveTypes);
  text("newfilesArchiveType", 1252, 3, "~N~ewfiles Archive Type", kArchiveTypes);
  text("backupArchiveType", 1256, 3, "~B~ackup Archive Type", kArchiveTypes);
  text("userFileBackupPath", 1260, 70, "~U~ser File Backups", kSystemPaths);
  // Log files are stored by column, not by entry: first the paths, then the prefixes, then the
  // directories. The names count from 1 and the bytes from 0, hence i - 1. Five paths of 86 bytes
  // run from 1331 up to the prefixes at 1761.
  for (std::size_t i = 1; i <= kLogfileCount; ++i)
    text(indexed("logfiles", i, "path"), 1331 + kPathStride * (i - 1), 85, "~P~ath/Filename",
         kLogfileInformation);
  // Two characters and a length byte are 3 bytes each, so five prefixes end where the directories
  // start: 1761 + 15 = 1776.
  for (std::size_t i = 1; i <= kLogfileCount; ++i)
    text(indexed("logfiles", i, "prefix"), 1761 + 3 * (i - 1), 2, "~F~irst 2 Letters", kLogfileInformation);
  // 70 characters and a length byte give the step of 71; 1776 + 5 * 71 = 2131 is the first
  // Allfiles listing.
  for (std::size_t i = 1; i <= kLogfileCount; ++i)
    text(indexed("logfiles", i, "directory"), 1776 + 71 * (i - 1), 70, "~D~irectory", kLogfileInformation);
  static constexpr std::array<std::string_view, kListingCount> kAllfilesLabels = {
      "~1~st Allfiles List", "~2~nd Allfiles List", "~3~rd Allfiles List", "~4~th Allfiles List",
      "~5~th Allfiles List"};
  for (std::size_t i = 1; i <= kListingCount; ++i)
    text(indexed("allfilesListings", i), 2131 + kPathStride * (i - 1), 85,
         std::string(kAllfilesLabels[i - 1]), kAllfileListings);
  text("missingDescription", 2561, 50, "~M~issing Desc.", kOtherInformation);
  for (std::size_t i = 1; i <= kListingCount; ++i)
    text(indexed("newfilesListings", i, "path"), 2612 + kPathStride * (i - 1), 85, "~P~ath/Filename",
         kNewfileInformation);
  // The ages lie behind all the paths as plain words: listing 1 has its path at 2612 and its age
  // at 3042, listing 2 at 2698 and 3044.
  for (std::size_t i = 1; i <= kListingCount; ++i)
    add(indexed("newfilesListings", i, "ageDays"), 3042 + 2 * (i - 1), K::kWord, 2, "~A~ge To Include",
        kNewfileInformation);
  text("workDirectory", 3052, 85, "~W~ork Directory", kSystemPaths);
  text("ticDirectory", 3138, 85, ".~T~IC Files", kSystemPaths);
  text("ticConfigFile", 3224, 85, "T~I~C Configuration", kSystemPaths);
  text("messageUsageBulletin", 3310, 85, "~M~essage Base", kBulletinPaths1);
  text("fileAreaBulletin", 3396, 85, "~F~ile Area", kBulletinPaths1);
  text("dailyUploadsBulletin", 3482, 85, "~D~aily Uploads", kBulletinPaths1);
  text("dailyDownloadsBulletin", 3568, 85, "D~a~ily Downloads", kBulletinPaths1);
  text("topUploadersBulletin", 3654, 85, "Top ~U~ploaders", kBulletinPaths2);
  text("topDownloadersBulletin", 3740, 85, "Top ~D~ownloaders", kBulletinPaths2);
  text("topCallersBulletin", 3826, 85, "Top ~C~allers", kBulletinPaths2);
  text("topPostersBulletin", 3912, 85, "Top ~P~osters", kBulletinPaths2);
  text("systemPath", 3998, 85, "~K~ORVA System Path", kSystemPaths);
  text("tempDirectory", 4084, 85, "T~e~mp Directory", kSystemPaths);
  text("raLogFile", 4170, 85, "R~A~ Logfile", kSystemPaths);
  text("mailerLogFile", 4256, 85, "~M~ailer Logfile", kSystemPaths);
  text("mostPopularFilesBulletin", 4342, 85, "Most ~P~opular Files", kBulletinPaths1);
  text("leastPopularFilesBulletin", 4428, 85, "~L~east Popular Files", kBulletinPaths1);
  text("lowUploadersBulletin", 4514, 85, "Low ~U~ploaders", kBulletinPaths2);
  text("lowDownloadersBulletin", 4600, 85, "Low ~D~ownloaders", kBulletinPaths2);
  text("lowCallersBulletin", 4686, 85, "Low ~C~allers", kBulletinPaths2);
  text("lowPostersBulletin", 4772, 85, "Low ~M~essage Posters", kBulletinPaths2);
  // Reserved entries have no dialog but stay in the table, so that the offsets run on without a
  // gap: 4858 + 2 * 86 = 5030.
  add("reservedStrings[1]", 4858, K::kReserved, 86, "reserved, carried unchanged");
  add("reservedStrings[2]", 4944, K::kReserved, 86, "reserved, carried unchanged");
  text("korvaLogFile", 5030, 85, "KOR~V~A Logfile", kSystemPaths);
  // From here on the switches take one byte each, in two forms: kYesNo holds a letter, kFlag a
  // number. Both kinds appear in the same dialogs, so code that reads or sets a switch has to look
  // at its kind.
  add("deleteAllfilesAfterArchive", 5116, K::kYesNo, 1, "Dele~t~e Allfiles Text After Archived",
      kOtherOptions);
  add("deleteNewfilesAfterArchive", 5117, K::kYesNo, 1, "Delete ~N~ewfiles Text After Archived",
      kOtherOptions);
  add("deleteLogfilesAfterArchive", 5118, K::kYesNo, 1, "Delete Lo~g~files After Archived", kOtherOptions);
  add("moveInsteadOfKill", 5119, K::kYesNo, 1, kSub + "Mo~v~e Files Instead Of Killing Them",
      kFileAreaOptions);
  add("importDescriptionFiles", 5120, K::kYesNo, 1, kSub + "Import FILE_ID.DI~Z~/DESC.SDI if available",
      kFileAreaOptions);
  add("useHandlesInBulletins", 5121, K::kYesNo, 1, "Use ~h~andles in bulletins", kOtherOptions);
  add("deleteDailyLogArchives", 5122, K::kYesNo, 1, kSub + "~D~elete daily logfile archives", kOtherOptions);
  // With i from 1 the five flags take 5123 to 5127, right behind deleteDailyLogArchives at 5122.
  // They have no place, so the label explains the field instead of naming a dialog item.
  for (std::size_t i = 1; i <= kListingCount; ++i)
    add(indexed("runAllfiles", i), 5122 + i, K::kFlag, 1,
        "task ALLFILE" + std::to_string(i) + " enabled (the editor sets it from allfilesListings[" +
            std::to_string(i) + "])");
  // These follow at 5128 to 5132 and end just before runScanA at 5133.
  for (std::size_t i = 1; i <= kListingCount; ++i)
    add(indexed("runNewfiles", i), 5127 + i, K::kFlag, 1,
        "task NEWFILE" + std::to_string(i) + " enabled (the editor sets it from newfilesListings[" +
            std::to_string(i) + "].path)");
  add("runScanA", 5133, K::kFlag, 1, "Scan Files For Viruses (~A~)", kOtherOptions);
  add("runRearc", 5134, K::kFlag, 1, "R~e~archive Files", kFileAreaOptions);
  add("runFileReport", 5135, K::kFlag, 1, "Create Report Of ~F~ile Areas", kBulletinOptions);
  add("runComment", 5136, K::kFlag, 1, "Add ~C~omments To Files", kFileAreaOptions);
  add("runXdays", 5137, K::kFlag, 1, "Kill Files After ~X~ Days", kFileAreaOptions);
  add("runXdaysDl", 5138, K::kFlag, 1, "Kill Files After X Days and ~N~o D/L", kFileAreaOptions);
  add("runTopFile", 5139, K::kFlag, 1, "Create Most Popular F~i~les Bulletin", kBulletinOptions);
  add("runLowFile", 5140, K::kFlag, 1, "Create Least Popul~a~r Files Bulletin", kBulletinOptions);
  add("runAddHead", 5141, K::kFlag, 1, "Add ~H~eaders To File Listings", kFileAreaOptions);
  add("runAbc", 5142, K::kFlag, 1, "~A~lphabetize file listings", kFileAreaOptions);
  add("runPack", 5143, K::kFlag, 1, "Pack file ~d~atabase", kFileAreaOptions);
  add("runDlCount", 5144, K::kFlag, 1, "~U~pdate Counters For Downloads", kFileAreaOptions);
  add("runFreqCount", 5145, K::kFlag, 1, "U~p~date Counters For FREQS", kFileAreaOptions);
  add("runKillOrp", 5146, K::kFlag, 1, "~R~emove Orphan Descriptions", kFileAreaOptions);
  add("runAddMsng", 5147, K::kFlag, 1, "Add ~M~issing Files To Listings", kFileAreaOptions);
  add("runBak", 5148, K::kFlag, 1, "Ma~k~e Backups Of File Database", kFileAreaOptions);
  add("runClean", 5149, K::kFlag, 1, "~C~lean Up User File", kOtherOptions);
  add("runSwitch", 5150, K::kFlag, 1, "Pick ~R~andom Menus/Screens", kOtherOptions);
  add("runScanB", 5151, K::kFlag, 1, "Scan Files For Viruses (~B~)", kOtherOptions);
  add("runMsgAct", 5152, K::kFlag, 1, "Create Report Of ~M~essage Base Usage", kBulletinOptions);
  add("runDaily", 5153, K::kFlag, 1, "Perform ~D~aily Maintenance", kMessageMaintenanceOptions);
  add("runWeekly", 5154, K::kFlag, 1, "Perform ~W~eekly Maintenance", kMessageMaintenanceOptions);
  add("runMonthly", 5155, K::kFlag, 1, "Perform ~M~onthly Maintenance", kMessageMaintenanceOptions);
  // Without a place, as with the listing flags above: the label is an explanation and carries no
  // hotkey marks.
  add("runArcLog", 5156, K::kFlag, 1, "task ARCLOG enabled (the editor sets it from logfiles[1..5].path)");
  add("runBackup", 5157, K::kFlag, 1, "Back Up User F~i~les", kOtherOptions);
  add("unusedByte", 5158, K::kReserved, 1, "unused, carried unchanged");
  add("runKillOld", 5159, K::kFlag, 1, "K~i~ll Old Files When .TICs Arrive", kFileAreaOptions);
  add("runUploadNotice", 5160, K::kFlag, 1, "Send Message To Users Who ~U~pload", kMessageMaintenanceOptions);
  add("runCarrierNotice", 5161, K::kFlag, 1, "Send Message To Users Who Drop ~C~arrier",
      kMessageMaintenanceOptions);
  add("runNewUserNotice", 5162, K::kFlag, 1, "Send Message To ~N~ew Users", kMessageMaintenanceOptions);
  add("runUlReport", 5163, K::kFlag, 1, "Create Report Of Daily ~U~ploads", kBulletinOptions);
  add("runDlReport", 5164, K::kFlag, 1, "Create Report Of Daily ~D~ownloads", kBulletinOptions);
  add("runTopUl", 5165, K::kFlag, 1, "Create Top U~p~loaders Bulletin", kBulletinOptions);
  add("runTopDl", 5166, K::kFlag, 1, "Create Top D~o~wnloaders Bulletin", kBulletinOptions);
  add("runTopPost", 5167, K::kFlag, 1, "Create Top M~e~ssage Posters Bulletin", kBulletinOptions);
  add("runTopCall", 5168, K::kFlag, 1, "Create Top Ca~l~lers Bulletin", kBulletinOptions);
  add("runLowUl", 5169, K::kFlag, 1, "Create Low Uploade~r~s Bulletin", kBulletinOptions);
  add("runLowDl", 5170, K::kFlag, 1, "Create Low Do~w~nloaders Bulletin", kBulletinOptions);
  add("runLowPost", 5171, K::kFlag, 1, "Create Low Messa~g~e Posters Bulletin", kBulletinOptions);
  add("runLowCall", 5172, K::kFlag, 1, "Create Low Caller~s~ Bulletin", kBulletinOptions);
  add("monthlyLogArchive", 5173, K::kFlag, 1, "Add daily log archives to ~m~onthly archive", kOtherOptions);
  add("monthlyUserFileArchive", 5174, K::kFlag, 1, "Add user file archives to mon~t~hly archive",
      kOtherOptions);
  add("unusedBlock", 5175, K::kReserved, 49, "unused, carried unchanged");
  // A letter again, although the switches just before the unused block are flags.
  add("deleteDailyUserFileArchives", 5224, K::kYesNo, 1, kSub + "D~e~lete daily user file archives",
      kOtherOptions);
  // 5225 + 1999 = 7224 is the end of the last record field; the entries added after it are area
  // maps, which lie behind the record.
  add("reservedBlock", 5225, K::kReserved, 1999, "reserved, carried unchanged");

  // The entries are added for k from 0 up, and each index needs an owner in the catalogue, because
  // the result of keywordOfAreaMap is dereferenced at once.
  for (std::size_t k = 0; k < kAreaMapCount; ++k) {
    // The keyword catalogue gives each map its task and the page of the
    // editor's menu that selects its areas (BAK's has none).
    const KeywordEntry& owner = *keywordOfAreaMap(k);
    const std::string task(owner.keyword);
    std::string place;
    if (owner.editor.page != 0) place = "Page " + std::to_string(owner.editor.page) + " - Areas To Include";
    // Several keywords can use one map. Their names are joined in catalogue order, so that the
    // label shows whom a change of the selection affects.
    std::string sharers;
    for (const KeywordEntry& entry : kKeywordCatalogue) {
      if (entry.areaMap != static_cast<int>(k)) continue;
      if (!sharers.empty()) sharers += " and ";
      sharers += entry.keyword;
    }
    std::string label = task + " Area Selection";
    // If the owner is the sole user, sharers equals task and nothing is added. If X owns the map
    // and Y shares it, the label becomes "X Area Selection (X and Y)".
    if (sharers != task) label += " (" + sharers + ")";
    // Replaces the label built so far, the list of sharers included, since no menu page shows this
    // map.
    if (owner.editor.page == 0) label = "areas of " + task + " (no editor page)";
    // The offset is the map's index and the size is 0, so neither may be used to address bytes of
    // the record.
    add(indexed("areaMaps", k), k, K::kAreaMap, 0, std::move(label), place);
  }
  return f;
}

}  // namespace

// The table is built on the first call and not changed afterwards, so spans and pointers into it
// stay valid while the program runs.
std::span<const ConfigField> configFields() {
  static const std::vector<ConfigField> fields = buildFields();
  return fields;
}

// Both sides are upper-cased, so "areamaps[19]" finds "areaMaps[19]". The search goes through the
// table from the start and returns a pointer into it, which the caller must not delete.
const ConfigField* findConfigField(std::string_view name) {
  const std::string wanted = upperCase(name);
  for (const ConfigField& field : configFields())
    if (upperCase(field.name) == wanted) return &field;
  return nullptr;
}

// For names written in the program itself; a name typed by a user belongs in findConfigField,
// where null is an ordinary answer.
const ConfigField& configField(std::string_view name) {
  const ConfigField* field = findConfigField(name);
  if (field == nullptr) throw std::logic_error("no configuration field " + std::string(name));
  return *field;
}

// The mark of a sub-item is removed only at the very start, the tildes wherever they stand:
// "Da~y~s Delete No D/L" becomes "Days Delete No D/L". A label therefore cannot show a tilde of
// its own.
std::string plainLabel(std::string_view label) {
  if (label.starts_with(kSub)) label.remove_prefix(kSub.size());
  std::string plain;
  for (char c : label)
    if (c != '~') plain += c;
  return plain;
}

namespace {
// Gives a fresh copy of the record's bytes; changes to it reach the record only when a setter
// decodes it back.
std::vector<std::uint8_t> recordBytes(const ConfigurationRecord& record) {
  return encodeConfigurationRecord(record);
}
// The kind is tested as well as the range, because the offset of an area map can look valid:
// areaMaps[19] has offset 19, which lies inside the first archiver program. Whether the kind suits
// the accessor is not tested, so the caller must choose the accessor by field.kind.
void checkInRecord(const ConfigField& field) {
  if (field.kind == K::kAreaMap || field.kind == K::kMapSize ||
      field.offset + field.size > kConfigurationRecordSize)
    throw std::logic_error(field.name + " is not a field of the record");
}
}  // namespace

std::string fieldText(const ConfigurationRecord& record, const ConfigField& field) {
  checkInRecord(field);
  const std::vector<std::uint8_t> bytes = recordBytes(record);
  // The stored length is limited to the capacity, so a length byte of 200 in a field of 3
  // characters yields 3 and the read stays within the field.
  const std::size_t length = std::min<std::size_t>(bytes[field.offset], field.capacity());
  return std::string(reinterpret_cast<const char*>(bytes.data() + field.offset + 1), length);
}

// For a text of capacity 3, "ZIPX" is stored as length 3 and "ZIP". Writing "AR" over that sets
// the length to 2 and leaves the old "P" in place, out of reach of fieldText.
void setFieldText(ConfigurationRecord& record, const ConfigField& field, std::string_view text) {
  checkInRecord(field);
  std::vector<std::uint8_t> bytes = recordBytes(record);
  const std::size_t length = std::min(text.size(), field.capacity());
  // The length fits in one byte, since the longest text in the table has 85 characters.
  bytes[field.offset] = static_cast<std::uint8_t>(length);
  std::copy_n(text.begin(), length, bytes.begin() + static_cast<std::ptrdiff_t>(field.offset + 1));
  // The result is dereferenced without a test, which relies on the decoder accepting what the
  // encoder has just produced. The other setters do the same.
  record = *decodeConfigurationRecord(bytes);
}

std::uint16_t fieldWord(const ConfigurationRecord& record, const ConfigField& field) {
  checkInRecord(field);
  const std::vector<std::uint8_t> bytes = recordBytes(record);
  // The low byte comes first: 0x2C followed by 0x01 is 0x012C, or 300. The high byte is widened to
  // int before the shift, so none of its bits are lost.
  return static_cast<std::uint16_t>(bytes[field.offset] | (bytes[field.offset + 1] << 8));
}

// Writes two bytes whatever the field's size, so on a field of one byte it would also overwrite
// the neighbour behind it.
void setFieldWord(ConfigurationRecord& record, const ConfigField& field, std::uint16_t value) {
  checkInRecord(field);
  std::vector<std::uint8_t> bytes = recordBytes(record);
  bytes[field.offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[field.offset + 1] = static_cast<std::uint8_t>(value >> 8);
  record = *decodeConfigurationRecord(bytes);
}

// Returns the raw byte: a letter for kYesNo, a number for kFlag, and for a text its length.
std::uint8_t fieldByte(const ConfigurationRecord& record, const ConfigField& field) {
  checkInRecord(field);
  return recordBytes(record)[field.offset];
}

// Stores the value as given, so the caller must pass the form that the kind expects: the letter Y
// or the number 1 for yes.
void setFieldByte(ConfigurationRecord& record, const ConfigField& field, std::uint8_t value) {
  checkInRecord(field);
  std::vector<std::uint8_t> bytes = recordBytes(record);
  bytes[field.offset] = value;
  record = *decodeConfigurationRecord(bytes);
}

}  // namespace korva::editor
