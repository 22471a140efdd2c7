// Codec of the configuration record and header.  The offsets of the record
// are written once, in forEachField; encoding and decoding both walk it.
#include <algorithm>

#include "encoding/bytes.h"
#include "common/configuration.h"

namespace korva {
namespace {

// Every field of the record with its record offset, in offset order.  The
// fields cover all 7224 bytes with no gap.
template <class Record, class Codec>
void forEachField(Record& r, Codec& c) {
  // Programs come in pairs of 41-byte slots, hence the stride of 82. Seven archivers fill 0 to
  // 573, and virusScanner follows at 574.
  for (std::size_t a = 0; a < kArchiverCount; ++a) {
    c.field(r.archivers[a].compressProgram, 82 * a);
    c.field(r.archivers[a].decompressProgram, 82 * a + 41);
  }
  c.field(r.virusScanner, 574);
  // The parameters form a second run, apart from the programs. For archiver 6 they lie at 615 +
  // 492 = 1107 and 656 + 492 = 1148; that last slot ends at 1188, just before
  // virusScannerParameters.
  for (std::size_t a = 0; a < kArchiverCount; ++a) {
    c.field(r.archivers[a].compressParameters, 615 + 82 * a);
    c.field(r.archivers[a].decompressParameters, 656 + 82 * a);
  }
  c.field(r.virusScannerParameters, 1189);
  c.field(r.postArea, 1230);
  c.field(r.topLeastUsers, 1232);
  c.field(r.topLeastFiles, 1234);
  c.field(r.killDays, 1236);
  c.field(r.killDaysNoDownload, 1238);
  c.field(r.rearchiveType, 1240);
  c.field(r.allfilesArchiveType, 1244);
  c.field(r.logfileArchiveType, 1248);
  c.field(r.newfilesArchiveType, 1252);
  c.field(r.backupArchiveType, 1256);
  c.field(r.userFileBackupPath, 1260);
  // The file keeps three parallel runs, not one block per log file: five paths from 1331, five
  // prefixes from 1331 + 430 = 1761, and five directories from 1761 + 15 = 1776. The run ends
  // where allfilesListings begins, at 1776 + 355 = 2131.
  for (std::size_t i = 0; i < kLogfileCount; ++i) {
    c.field(r.logfiles[i].path, 1331 + 86 * i);
    c.field(r.logfiles[i].prefix, 1761 + 3 * i);
    c.field(r.logfiles[i].directory, 1776 + 71 * i);
  }
  for (std::size_t i = 0; i < kListingCount; ++i) c.field(r.allfilesListings[i], 2131 + 86 * i);
  c.field(r.missingDescription, 2561);
  // The ages stand together behind all five paths: 2612 + 430 = 3042, then two bytes each up to
  // workDirectory at 3052.
  for (std::size_t i = 0; i < kListingCount; ++i) {
    c.field(r.newfilesListings[i].path, 2612 + 86 * i);
    c.field(r.newfilesListings[i].ageDays, 3042 + 2 * i);
  }
  c.field(r.workDirectory, 3052);
  c.field(r.ticDirectory, 3138);
  c.field(r.ticConfigFile, 3224);
  c.field(r.messageUsageBulletin, 3310);
  c.field(r.fileAreaBulletin, 3396);
  c.field(r.dailyUploadsBulletin, 3482);
  c.field(r.dailyDownloadsBulletin, 3568);
  c.field(r.topUploadersBulletin, 3654);
  c.field(r.topDownloadersBulletin, 3740);
  c.field(r.topCallersBulletin, 3826);
  c.field(r.topPostersBulletin, 3912);
  c.field(r.systemPath, 3998);
  c.field(r.tempDirectory, 4084);
  c.field(r.raLogFile, 4170);
  c.field(r.mailerLogFile, 4256);
  c.field(r.mostPopularFilesBulletin, 4342);
  c.field(r.leastPopularFilesBulletin, 4428);
  c.field(r.lowUploadersBulletin, 4514);
  c.field(r.lowDownloadersBulletin, 4600);
  c.field(r.lowCallersBulletin, 4686);
  c.field(r.lowPostersBulletin, 4772);
  // Reserved and unused fields are walked like the others, so their contents survive a decode
  // followed by an encode.
  c.field(r.reservedStrings[0], 4858);
  c.field(r.reservedStrings[1], 4944);
  c.field(r.korvaLogFile, 5030);
  c.field(r.deleteAllfilesAfterArchive, 5116);
  c.field(r.deleteNewfilesAfterArchive, 5117);
  c.field(r.deleteLogfilesAfterArchive, 5118);
  c.field(r.moveInsteadOfKill, 5119);
  c.field(r.importDescriptionFiles, 5120);
  c.field(r.useHandlesInBulletins, 5121);
  c.field(r.deleteDailyLogArchives, 5122);
  // Both arrays take one byte per listing slot: 5123 to 5127, then 5128 to 5132.
  c.field(r.runAllfiles, 5123);
  c.field(r.runNewfiles, 5128);
  c.field(r.runScanA, 5133);
  c.field(r.runRearc, 5134);
  c.field(r.runFileReport, 5135);
  c.field(r.runComment, 5136);
  c.field(r.runXdays, 5137);
  c.field(r.runXdaysDl, 5138);
  c.field(r.runTopFile, 5139);
  c.field(r.runLowFile, 5140);
  c.field(r.runAddHead, 5141);
  c.field(r.runAbc, 5142);
  c.field(r.runPack, 5143);
  c.field(r.runDlCount, 5144);
  c.field(r.runFreqCount, 5145);
  c.field(r.runKillOrp, 5146);
  c.field(r.runAddMsng, 5147);
  c.field(r.runBak, 5148);
  c.field(r.runClean, 5149);
  c.field(r.runSwitch, 5150);
  c.field(r.runScanB, 5151);
  c.field(r.runMsgAct, 5152);
  c.field(r.runDaily, 5153);
  c.field(r.runWeekly, 5154);
  c.field(r.runMonthly, 5155);
  c.field(r.runArcLog, 5156);
  c.field(r.runBackup, 5157);
  c.field(r.unusedByte, 5158);
  c.field(r.runKillOld, 5159);
  c.field(r.runUploadNotice, 5160);
  c.field(r.runCarrierNotice, 5161);
  c.field(r.runNewUserNotice, 5162);
  c.field(r.runUlReport, 5163);
  c.field(r.runDlReport, 5164);
  c.field(r.runTopUl, 5165);
  c.field(r.runTopDl, 5166);
  c.field(r.runTopPost, 5167);
  c.field(r.runTopCall, 5168);
  c.field(r.runLowUl, 5169);
  c.field(r.runLowDl, 5170);
  c.field(r.runLowPost, 5171);
  c.field(r.runLowCall, 5172);
  c.field(r.monthlyLogArchive, 5173);
  c.field(r.monthlyUserFileArchive, 5174);
  c.field(r.unusedBlock, 5175);
  c.field(r.deleteDailyUserFileArchives, 5224);
  c.field(r.reservedBlock, 5225);
  // This checks only that the last field ends at the record size. A wrong offset further up,
  // making two fields overlap, would still compile, so check each changed offset against its
  // neighbours.
  static_assert(
      5225 + std::tuple_size_v<decltype(ConfigurationRecord::reservedBlock)> == kConfigurationRecordSize,
      "the configuration record is 7224 bytes");
}

// Writes each field to its offset in out. It takes fields by const reference, which lets
// forEachField walk a const record; the overload picked by the field's type decides how many bytes
// are written.
struct Encoder {
  std::span<std::uint8_t> out;
  template <std::size_t N>
  void field(const CountedString<N>& s, std::size_t off) {
    s.encode(out, off);
  }
  void field(const std::uint16_t& v, std::size_t off) { encodeU16(out, off, v); }
  void field(const std::uint8_t& v, std::size_t off) { encodeU8(out, off, v); }
  template <std::size_t M>
  void field(const std::array<std::uint8_t, M>& a, std::size_t off) {
    std::copy(a.begin(), a.end(), out.begin() + static_cast<std::ptrdiff_t>(off));
  }
};

// Mirror of Encoder with the same overload names, so one field list serves both directions. A
// field of a new type needs an overload in each, or forEachField does not compile for it.
struct Decoder {
  std::span<const std::uint8_t> in;
  template <std::size_t N>
  void field(CountedString<N>& s, std::size_t off) {
    s = CountedString<N>::decode(in, off);
  }
  void field(std::uint16_t& v, std::size_t off) { v = decodeU16(in, off); }
  void field(std::uint8_t& v, std::size_t off) { v = decodeU8(in, off); }
  template <std::size_t M>
  void field(std::array<std::uint8_t, M>& a, std::size_t off) {
    std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(off), M, a.begin());
  }
};

}  // namespace

// out must hold at least kConfigurationRecordSize bytes, since first() does not report a shorter
// span. Bytes beyond the record are left alone.
void encodeConfigurationRecord(const ConfigurationRecord& record, std::span<std::uint8_t> out) {
  Encoder encoder{out.first(kConfigurationRecordSize)};
  forEachField(record, encoder);
}

std::vector<std::uint8_t> encodeConfigurationRecord(const ConfigurationRecord& record) {
  std::vector<std::uint8_t> bytes(kConfigurationRecordSize, 0);
  encodeConfigurationRecord(record, bytes);
  return bytes;
}

// For input of any length: too short gives an empty optional, and surplus bytes are ignored.
// emplace creates the record inside the optional, and the decoder fills it there.
std::optional<ConfigurationRecord> decodeConfigurationRecord(std::span<const std::uint8_t> in) {
  std::optional<ConfigurationRecord> record;
  if (in.size() < kConfigurationRecordSize) return record;
  Decoder decoder{in.first(kConfigurationRecordSize)};
  forEachField(record.emplace(), decoder);
  return record;
}

// The array type fixes the length, so this overload cannot fail and returns a plain record.
// loadConfiguration relies on it, passing a zero-filled buffer that a short file may fill only in
// part.
ConfigurationRecord decodeConfigurationRecord(
    const std::array<std::uint8_t, kConfigurationRecordSize>& whole) {
  ConfigurationRecord record;
  Decoder decoder{whole};
  forEachField(record, decoder);
  return record;
}

// Two 16-bit values at offsets 0 and 2; out must have room for both.
void encodeConfigurationHeader(const ConfigurationHeader& header, std::span<std::uint8_t> out) {
  encodeU16(out, 0, header.areaMapBytes);
  encodeU16(out, 2, header.revision);
}

std::optional<ConfigurationHeader> decodeConfigurationHeader(std::span<const std::uint8_t> in) {
  if (in.size() < kConfigurationHeaderSize) return std::nullopt;
  return ConfigurationHeader{decodeU16(in, 0), decodeU16(in, 2)};
}

// Chosen over the span overload when the argument is an array of exactly the header size, so
// callers read the fields without testing an optional.
ConfigurationHeader decodeConfigurationHeader(
    const std::array<std::uint8_t, kConfigurationHeaderSize>& whole) {
  return ConfigurationHeader{decodeU16(whole, 0), decodeU16(whole, 2)};
}

}  // namespace korva
