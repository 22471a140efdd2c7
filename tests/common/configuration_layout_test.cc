// The bytes of a new configuration file and the record codec's offsets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/config_files.h"
#include "common/configuration.h"

namespace korva {
namespace {

using testing::countedBytes;
using testing::DriveC;
using testing::patternBytes;

// The offset counts from the start of the record, so the byte's place in the file is 4 higher.
// `what` only labels failure messages.
struct Expected {
  std::size_t recordOffset;
  std::vector<std::uint8_t> bytes;
  std::string what;
};

// Covers the whole field and not just the text: "ARC.EXE" with capacity 40 gives 41 bytes, the
// length 7, seven characters and 33 zeros. Leftovers behind a short string thus count as a
// failure.
Expected str(std::size_t off, std::size_t capacity, const std::string& text) {
  return {off, countedBytes(text, capacity), text};
}
// Words are stored low byte first, so 30 becomes 1E 00.
Expected word(std::size_t off, std::uint16_t v) {
  return {off, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}, std::to_string(v)};
}
Expected byte(std::size_t off, std::uint8_t v) { return {off, {v}, std::to_string(v)}; }

// Every default of a new configuration, at its record offset.  Bytes that no
// entry covers must be zero.
std::vector<Expected> newConfigurationDefaults() {
  std::vector<Expected> t;
  const char* programs[7][4] = {
      {"ARC.EXE", "ARC.EXE", "aw", "xwo"},          {"PAK.EXE", "PAK.EXE", "A /L /ST", "E /WA"},
      {"ZOO.EXE", "ZOO.EXE", "-add", "-extract"},   {"PKZIP.EXE", "PKUNZIP.EXE", "-ao", "-o"},
      {"LHA.EXE", "LHA.EXE", "a /mt", "e /cnm"},    {"ARJ.EXE", "ARJ.EXE", "a -e -s -y", "e -y"},
      {"SQZ.EXE", "SQZ.EXE", "a /p3q0z3", "e /o1"},
  };
  // An archiver takes 82 bytes in each of two blocks, a pair of 41 byte strings per block. The
  // program names fill 0 to 573, the virus scanner follows at 574, and the parameters run from 615
  // to 1188, with the scanner's own parameters next at 1189.
  for (std::size_t a = 0; a < 7; ++a) {
    t.push_back(str(82 * a, 40, programs[a][0]));
    t.push_back(str(82 * a + 41, 40, programs[a][1]));
    t.push_back(str(615 + 82 * a, 40, programs[a][2]));
    t.push_back(str(656 + 82 * a, 40, programs[a][3]));
  }
  t.push_back(str(574, 40, "SCAN.EXE"));
  t.push_back(str(1189, 40, "/nomem /a /d /nopause /e .ovl"));
  t.push_back(word(1230, 2));
  t.push_back(word(1232, 10));
  t.push_back(word(1234, 10));
  t.push_back(word(1236, 30));
  t.push_back(word(1238, 30));
  t.push_back(str(1240, 3, "ARJ"));
  t.push_back(str(1244, 3, "ZIP"));
  t.push_back(str(1248, 3, "LZH"));
  t.push_back(str(1252, 3, "ZIP"));
  t.push_back(str(1256, 3, "ARJ"));
  t.push_back(str(1260, 70, "C:\\RA\\BACKUPS\\"));
  const char* logs[5][3] = {{"C:\\RA\\RA.LOG", "RA", "C:\\RA\\RALOGS\\"},
                            {"C:\\FD\\FD.LOG", "FD", "C:\\FD\\FDLOGS\\"},
                            {"C:\\FD\\GECHO.LOG", "GE", "C:\\FD\\GELOGS\\"},
                            {"Not Used", "--", "Not Used"},
                            {"Not Used", "--", "Not Used"}};
  // A log's three strings are not stored side by side. All five paths come first (86 bytes each
  // from 1331), then the five prefixes (3 bytes each from 1761), then the five directories (71
  // bytes each from 1776), ending at 2131 where the listings begin.
  for (std::size_t i = 0; i < 5; ++i) {
    t.push_back(str(1331 + 86 * i, 85, logs[i][0]));
    t.push_back(str(1761 + 3 * i, 2, logs[i][1]));
    t.push_back(str(1776 + 71 * i, 70, logs[i][2]));
  }
  t.push_back(str(2131, 85, "D:\\FILES\\MISC\\ALLFILES.LST"));
  t.push_back(str(2612, 85, "D:\\FILES\\MISC\\NEWFILES.LST"));
  // Only slot 0 of either kind of listing has a default path; slots 1 to 4 hold the marker text.
  for (std::size_t i = 1; i < 5; ++i) {
    t.push_back(str(2131 + 86 * i, 85, "Not Used"));
    t.push_back(str(2612 + 86 * i, 85, "Not Used"));
  }
  t.push_back(str(2561, 50, "<No Description Given At Upload>"));
  // The ages of the five new-files listings are words from 3042 to 3051, behind all five paths.
  // Only the first has a default, so the other four must be zero.
  t.push_back(word(3042, 30));
  // These strings are 86 bytes apart. The jump from 4772 to 5030 leaves out two reserved strings
  // at 4858 and 4944, which the test therefore expects to be zero.
  const std::pair<std::size_t, const char*> paths[] = {
      {3052, "F:\\KORVA\\"},
      {3138, "D:\\INBOUND\\"},
      {3224, "C:\\FD\\TIC.CFG"},
      {3310, "C:\\RA\\TXTFILES\\MSGUSAGE"},
      {3396, "C:\\RA\\TXTFILES\\FILOVR"},
      {3482, "C:\\RA\\TXTFILES\\DAILYUL"},
      {3568, "C:\\RA\\TXTFILES\\DAILYDL"},
      {3654, "C:\\RA\\TXTFILES\\TOPUL"},
      {3740, "C:\\RA\\TXTFILES\\TOPDL"},
      {3826, "C:\\RA\\TXTFILES\\TOPCALL"},
      {3912, "C:\\RA\\TXTFILES\\TOPPOST"},
      {3998, "C:\\RA\\KORVA\\"},
      {4084, "D:\\FILES\\STORAGE\\"},
      {4170, "C:\\RA\\RA.LOG"},
      {4256, "C:\\FD\\FD.LOG"},
      {4342, "C:\\RA\\TXTFILES\\TOPFILE"},
      {4428, "C:\\RA\\TXTFILES\\LOWFILE"},
      {4514, "C:\\RA\\TXTFILES\\LOWUL"},
      {4600, "C:\\RA\\TXTFILES\\LOWDL"},
      {4686, "C:\\RA\\TXTFILES\\LOWCALL"},
      {4772, "C:\\RA\\TXTFILES\\LOWPOST"},
      {5030, "C:\\RA\\KORVA\\KORVA.LOG"},
  };
  for (const auto& [off, text] : paths) t.push_back(str(off, 85, text));
  t.push_back(byte(5116, 'N'));
  t.push_back(byte(5117, 'N'));
  t.push_back(byte(5118, 'Y'));
  t.push_back(byte(5119, 'Y'));
  // The bytes from 5120 to 5223 have no entry, so the import flag and the task flags among them
  // must be zero in a new file.
  t.push_back(byte(5224, 'N'));
  return t;
}

TEST(NewConfigurationFile, IsHeaderDefaultsAndAllIncludedMapsByteForByte) {
  DriveC drive;
  (void)writeNewConfiguration(drive.fs(), "C:\\KORVA.CFG");
  const std::vector<std::uint8_t> file = drive.readBytes("KORVA.CFG");
  // 4 + 7224 + 26 * 1. This has to be an ASSERT, because the slices below would run past the end
  // of a shorter file.
  ASSERT_EQ(file.size(), 7254u);
  // A map size of 1 and revision 1, both low byte first.
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 4),
            (std::vector<std::uint8_t>{1, 0, 1, 0}));
  // One byte per map with every bit set, so areas 1 to 8 are included in all 26 maps.
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 7228, file.end()), std::vector<std::uint8_t>(26, 0xFF));

  // Marks the record bytes claimed by a table entry. Together with the zero check at the end it
  // leaves no byte of the record unchecked, and a byte claimed twice reveals a mistake in the
  // table itself.
  std::vector<bool> covered(kConfigurationRecordSize, false);
  for (const Expected& e : newConfigurationDefaults()) {
    // Turns the record offset into a file offset: the word at 1230 is found at 1234.
    const std::size_t at = 4 + e.recordOffset;
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + at, file.begin() + at + e.bytes.size()), e.bytes)
        << "record offset " << e.recordOffset << " (" << e.what << ")";
    for (std::size_t i = 0; i < e.bytes.size(); ++i) {
      EXPECT_FALSE(covered[e.recordOffset + i]) << "table overlaps at " << e.recordOffset + i;
      covered[e.recordOffset + i] = true;
    }
  }
  for (std::size_t off = 0; off < kConfigurationRecordSize; ++off) {
    if (!covered[off]) {
      EXPECT_EQ(file[4 + off], 0) << "record offset " << off << " should be zero";
    }
  }
}

TEST(NewConfigurationFile, DefaultsOverAnOldRecordReplaceOnlyNamedFieldsAndClearTaskFlags) {
  DriveC drive;
  // The pattern puts non-zero data all over the record, so a field that is wrongly cleared can be
  // told from one that is kept.
  ConfigurationRecord record = decodeConfigurationRecord(patternBytes(kConfigurationRecordSize, 7)).value();
  // The copy has to be taken before the call, since writeNewConfiguration changes the record
  // passed to it.
  const ConfigurationRecord before = record;
  (void)writeNewConfiguration(drive.fs(), "C:\\KORVA.CFG", record);

  // Fields without a default keep what the old record held.
  EXPECT_EQ(record.importDescriptionFiles, before.importDescriptionFiles);
  EXPECT_EQ(record.useHandlesInBulletins, before.useHandlesInBulletins);
  EXPECT_EQ(record.deleteDailyLogArchives, before.deleteDailyLogArchives);
  EXPECT_EQ(record.reservedStrings, before.reservedStrings);
  EXPECT_EQ(record.reservedBlock, before.reservedBlock);
  // Task flags and the unused bytes among them (record offsets 5123..5223) are
  // cleared; deleteDailyUserFileArchives is N.
  const std::vector<std::uint8_t> bytes = encodeConfigurationRecord(record);
  // The range starts at runAllfiles[0], as runAllfiles[4] sits at 5127. It is checked on the
  // encoded bytes because the unused ones in between have to be covered too.
  for (std::size_t off = 5123; off <= 5223; ++off) EXPECT_EQ(bytes[off], 0) << off;
  EXPECT_EQ(bytes[5224], 'N');
  EXPECT_EQ(record.systemPath.text(), "C:\\RA\\KORVA\\");
  // The record in memory is the one on disk.
  const auto file = drive.readBytes("KORVA.CFG");
  // Compares the file with the caller's record after the call, so the defaults must have been
  // applied to that very record and not just to a copy that was written out.
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 4, file.begin() + 7228), bytes);
}

TEST(ConfigurationRecordCodec, EveryByteSurvivesDecodeAndEncode) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    // Bytes taken at random also land on string lengths, where they can exceed the field's
    // capacity, and on the space behind the text. Equality demands that the codec keeps raw bytes
    // and normalises nothing.
    const std::vector<std::uint8_t> bytes = patternBytes(kConfigurationRecordSize, seed);
    EXPECT_EQ(encodeConfigurationRecord(decodeConfigurationRecord(bytes).value()), bytes) << "seed " << seed;
  }
  // The extreme case: each length byte is 255, more than any of the string fields can hold.
  // Limiting it to the capacity while decoding would already break the round trip.
  const std::vector<std::uint8_t> ones(kConfigurationRecordSize, 0xFF);
  EXPECT_EQ(encodeConfigurationRecord(decodeConfigurationRecord(ones).value()), ones);
}

// A byte changed at one record offset must show in exactly the named field.
TEST(ConfigurationRecordCodec, FieldsSitAtTheirOffsets) {
  struct Case {
    std::size_t offset;
    std::function<std::uint32_t(const ConfigurationRecord&)> read;
    const char* field;
  };
  // Reads the stored length byte, the first byte of a counted string. A 7 placed at the field's
  // offset comes back as 7 even though no text follows it.
  auto len = [](const auto& s) { return static_cast<std::uint32_t>(s.raw()[0]); };
  // Repeated fields are mostly probed at their last element, which fails if either the start or
  // the distance between elements is wrong: logfiles[4].prefix is at 1761 + 3 * 4 = 1773. For
  // words, one byte is probed: a 7 at 1239 makes killDaysNoDownload 0x0700, and the shift by 8
  // gives 7 again.
  const std::vector<Case> cases = {
      {0, [&](const ConfigurationRecord& r) { return len(r.archivers[0].compressProgram); },
       "archivers[0].compressProgram"},
      {82 * 6 + 41, [&](const ConfigurationRecord& r) { return len(r.archivers[6].decompressProgram); },
       "archivers[6].decompressProgram"},
      {656 + 82 * 6, [&](const ConfigurationRecord& r) { return len(r.archivers[6].decompressParameters); },
       "archivers[6].decompressParameters"},
      {574, [&](const ConfigurationRecord& r) { return len(r.virusScanner); }, "virusScanner"},
      {1189, [&](const ConfigurationRecord& r) { return len(r.virusScannerParameters); },
       "virusScannerParameters"},
      {1230, [](const ConfigurationRecord& r) { return r.postArea; }, "postArea"},
      {1239, [](const ConfigurationRecord& r) { return r.killDaysNoDownload >> 8; },
       "killDaysNoDownload high byte"},
      {1256, [&](const ConfigurationRecord& r) { return len(r.backupArchiveType); }, "backupArchiveType"},
      {1331 + 86 * 4, [&](const ConfigurationRecord& r) { return len(r.logfiles[4].path); },
       "logfiles[4].path"},
      {1761 + 3 * 4, [&](const ConfigurationRecord& r) { return len(r.logfiles[4].prefix); },
       "logfiles[4].prefix"},
      {1776 + 71 * 4, [&](const ConfigurationRecord& r) { return len(r.logfiles[4].directory); },
       "logfiles[4].directory"},
      {2131 + 86 * 4, [&](const ConfigurationRecord& r) { return len(r.allfilesListings[4]); },
       "allfilesListings[4]"},
      {2561, [&](const ConfigurationRecord& r) { return len(r.missingDescription); }, "missingDescription"},
      {2612 + 86 * 4, [&](const ConfigurationRecord& r) { return len(r.newfilesListings[4].path); },
       "newfilesListings[4].path"},
      {3050, [](const ConfigurationRecord& r) { return r.newfilesListings[4].ageDays & 0xFF; },
       "newfilesListings[4].ageDays"},
      {3052, [&](const ConfigurationRecord& r) { return len(r.workDirectory); }, "workDirectory"},
      {3998, [&](const ConfigurationRecord& r) { return len(r.systemPath); }, "systemPath"},
      {4772, [&](const ConfigurationRecord& r) { return len(r.lowPostersBulletin); }, "lowPostersBulletin"},
      {4944, [&](const ConfigurationRecord& r) { return len(r.reservedStrings[1]); }, "reservedStrings[1]"},
      {5030, [&](const ConfigurationRecord& r) { return len(r.korvaLogFile); }, "korvaLogFile"},
      {5119, [](const ConfigurationRecord& r) { return r.moveInsteadOfKill; }, "moveInsteadOfKill"},
      {5120, [](const ConfigurationRecord& r) { return r.importDescriptionFiles; }, "importDescriptionFiles"},
      {5127, [](const ConfigurationRecord& r) { return r.runAllfiles[4]; }, "runAllfiles[4]"},
      {5128, [](const ConfigurationRecord& r) { return r.runNewfiles[0]; }, "runNewfiles[0]"},
      {5133, [](const ConfigurationRecord& r) { return r.runScanA; }, "runScanA"},
      {5143, [](const ConfigurationRecord& r) { return r.runPack; }, "runPack"},
      {5156, [](const ConfigurationRecord& r) { return r.runArcLog; }, "runArcLog"},
      {5159, [](const ConfigurationRecord& r) { return r.runKillOld; }, "runKillOld"},
      {5172, [](const ConfigurationRecord& r) { return r.runLowCall; }, "runLowCall"},
      {5174, [](const ConfigurationRecord& r) { return r.monthlyUserFileArchive; }, "monthlyUserFileArchive"},
      {5224, [](const ConfigurationRecord& r) { return r.deleteDailyUserFileArchives; },
       "deleteDailyUserFileArchives"},
      {7223, [](const ConfigurationRecord& r) { return r.reservedBlock.back(); }, "reservedBlock end"},
  };
  const std::vector<std::uint8_t> zero(kConfigurationRecordSize, 0);
  const ConfigurationRecord blank = decodeConfigurationRecord(zero).value();
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = zero;
    // This is the only non-zero byte of the record, so a field decoded from a neighbouring offset
    // would read 0 or, for a word, a 7 in the wrong half.
    bytes[c.offset] = 7;
    const ConfigurationRecord r = decodeConfigurationRecord(bytes).value();
    EXPECT_EQ(c.read(r), 7u) << c.field << " at " << c.offset;
    // Also requires that comparing records takes this field into account.
    EXPECT_NE(r, blank) << c.field;
  }
}

TEST(ConfigurationCodecs, WholeRecordDecodesAndOneByteShortIsRefused) {
  const std::vector<std::uint8_t> bytes = patternBytes(kConfigurationRecordSize, 5);
  const std::span<const std::uint8_t> all(bytes);
  const auto whole = decodeConfigurationRecord(all);
  ASSERT_TRUE(whole);
  EXPECT_EQ(encodeConfigurationRecord(*whole), bytes);
  // One byte too few is refused outright and not padded with zeros. The zero filling seen when an
  // old short file is loaded must therefore happen before the bytes reach this decoder.
  EXPECT_FALSE(decodeConfigurationRecord(all.first(kConfigurationRecordSize - 1)));
  EXPECT_FALSE(decodeConfigurationRecord(all.first(0)));
  // The header is accepted at exactly its own size, although the span it is cut from holds record
  // bytes; the decoder looks at the length and not at the meaning of the contents.
  EXPECT_TRUE(decodeConfigurationHeader(all.first(kConfigurationHeaderSize)));
  EXPECT_FALSE(decodeConfigurationHeader(all.first(kConfigurationHeaderSize - 1)));
}

TEST(ConfigurationHeaderCodec, IsTwoLittleEndianWords) {
  std::array<std::uint8_t, 4> bytes{};
  // 0x1234 has two different bytes, so a swapped byte order would show as 12 34, and the differing
  // second word would reveal swapped fields.
  encodeConfigurationHeader(ConfigurationHeader{0x1234, 1}, bytes);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0x34, 0x12, 0x01, 0x00}));
  EXPECT_EQ(decodeConfigurationHeader(bytes), (ConfigurationHeader{0x1234, 1}));
}

}  // namespace
}  // namespace korva
