/*
 * Checks generated boards by reading their files back through the record codecs and comparing them
 * with the plan and with what the generator reports about its work. The GeneratedBoardTest cases
 * share one board built from variedSpec and read it through a const reference, so the numbers of
 * that plan return in their expectations. The BoardGeneratorTest cases make boards of their own to
 * look at repeatability, record-only boards, damaged system files and plans that must be refused.
 */
#include "tools/board_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "korva/radata/config_ra.h"
#include "korva/radata/file_area_record.h"
#include "korva/radata/file_database.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "korva/radata/message_area_record.h"
#include "korva/radata/user_record.h"
#include "support/board.h"
#include "support/file_bytes.h"
#include "tools/stored_zip.h"

namespace korva::fixture {
namespace {

namespace fs = std::filesystem;
using radata::FileHeaderRecord;
using radata::FileIndexRecord;
using test::Board;
using test::readFileBytes;
using test::readRecords;

// The plan behind the shared board. Its values are repeated as plain numbers in the tests below:
// 11 areas, 60 users, area 4 without a name, area 7 without a TXT file, area 2 on CD-ROM and two
// orphans in an area. A change here has to be carried over there.
BoardPlan variedSpec() {
  BoardPlan spec = Board::smallPlan();
  spec.areas = 11;  // two bytes of area map
  spec.filesPerArea = 30;
  spec.filesInArea[5] = 0;  // an empty listing (header lines only)
  spec.users = 60;
  spec.unnamedAreas = {4};
  spec.areasWithoutTxt = {7};
  spec.cdromAreas = {2};
  spec.orphanFilesPerArea = 2;
  // These percentages must be high enough to give at least one file of each kind, because the
  // tests end by asserting that the counts are above zero.
  spec.markedPercent = 10;
  spec.offlinePercent = 10;
  spec.missingPercent = 10;
  spec.multiLinePercent = 40;
  return spec;
}

class GeneratedBoardTest : public ::testing::Test {
 protected:
  // The board is generated once for the whole suite. The cases get it as const, so they do not
  // depend on their order.
  static void SetUpTestSuite() { board_ = new Board(variedSpec()); }
  static void TearDownTestSuite() {
    delete board_;
    board_ = nullptr;
  }
  static const Board& board() { return *board_; }

 private:
  static inline Board* board_ = nullptr;
};

TEST_F(GeneratedBoardTest, FilesHaveTheirRecordSizes) {
  const Board& b = board();
  const auto& g = b.generated();
  EXPECT_EQ(fs::file_size(b.host(g.configRa)), 6331u);
  // The unnamed area still has its record, so the file holds 11 records, or 1848 bytes.
  EXPECT_EQ(fs::file_size(b.host(g.filesRa)), 11u * 168);
  EXPECT_EQ(fs::file_size(b.host(g.messagesRa)), b.plan().messageAreas * 224u);
  EXPECT_EQ(fs::file_size(b.host(g.usersBbs)), 60u * 1016);
  EXPECT_EQ(fs::file_size(b.host(g.messageBase + "MSGINFO.BBS")), 406u);
  // file_size throws for a missing file, so these files have to exist and be empty.
  for (const char* empty : {"MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
    EXPECT_EQ(fs::file_size(b.host(g.messageBase + empty)), 0u) << empty;
  // Header, record and 26 maps of two bytes for eleven areas.
  EXPECT_EQ(fs::file_size(b.host(g.korvaConfig)), 7228u + 26 * 2);
  for (const GeneratedArea& a : g.areas) {
    // An area without a name has no HDR or IDX file, and file_size would throw on it.
    if (a.name.empty()) continue;
    const auto hdr = fs::file_size(b.fdbFile("HDR", a.number));
    const auto idx = fs::file_size(b.fdbFile("IDX", a.number));
    // records counts the header lines along with the files, and HDR and IDX hold one record for
    // each of them.
    EXPECT_EQ(hdr, a.records * 194u) << a.number;
    EXPECT_EQ(idx, a.records * 41u) << a.number;
  }
}

TEST_F(GeneratedBoardTest, AreaRecordsDescribeTheAreas) {
  const Board& b = board();
  const auto areas = readRecords<radata::FileAreaRecord>(b.host(b.generated().filesRa));
  ASSERT_EQ(areas.size(), 11u);
  for (std::uint32_t n = 1; n <= 11; ++n) {
    // Areas count from 1 and records from 0, so area n is record n - 1.
    const auto& r = areas[n - 1];
    const GeneratedArea& a = b.area(n);
    // The unnamed area keeps an empty record in place, so the areas after it keep their numbers.
    if (n == 4) {
      EXPECT_TRUE(r.areaName.empty());
      EXPECT_TRUE(r.filePath.empty());
      EXPECT_FALSE(a.valid);
      EXPECT_FALSE(fs::exists(b.fdbFile("HDR", 4)));
      continue;
    }
    EXPECT_EQ(r.areaName.text(), a.name);
    EXPECT_FALSE(a.name.empty());
    // Every third path is stored without its trailing backslash.
    std::string path = r.filePath.text();
    // Areas 3, 6 and 9 lack the backslash and the others have it. It is added below before
    // comparing, because dosPath has it in both cases.
    EXPECT_EQ(path.ends_with('\\'), n % 3 != 0) << path;
    if (!path.ends_with('\\')) path += '\\';
    EXPECT_EQ(path, a.dosPath);
    EXPECT_EQ(path, "C:\\FILES\\AREA" + std::to_string(n) + "\\");
    EXPECT_TRUE(fs::is_directory(a.hostPath));
    EXPECT_EQ((r.areaAttributes & radata::FileAreaRecord::kOnCdRom) != 0, n == 2);
    // Area 7 has a name and a directory but counts as invalid without its TXT file. Together with
    // area 4 it is left out wherever a loop skips areas that are not valid.
    EXPECT_EQ(a.valid, n != 7);
    EXPECT_EQ(fs::exists(b.fdbFile("TXT", n)), n != 7);
  }
}

TEST_F(GeneratedBoardTest, IndexRecordsAgreeWithHeadersAndDescriptionsLieAtTheirOffsets) {
  const Board& b = board();
  unsigned multiLine = 0, headerLines = 0;
  for (const GeneratedArea& a : b.generated().areas) {
    if (!a.valid) continue;
    const auto headers = readRecords<FileHeaderRecord>(b.fdbFile("HDR", a.number));
    const auto index = readRecords<FileIndexRecord>(b.fdbFile("IDX", a.number));
    const auto text = readFileBytes(b.fdbFile("TXT", a.number));
    ASSERT_EQ(headers.size(), index.size());
    ASSERT_EQ(headers.size(), a.entries.size());
    EXPECT_EQ(text.size(), a.descriptionBytes);
    // Where the next description must start. A description of 10 characters at offset 0 has its
    // zero byte at 10, so the next one starts at 11.
    std::uint32_t expectedOffset = 0;
    for (std::size_t i = 0; i < headers.size(); ++i) {
      const FileHeaderRecord& h = headers[i];
      // The expected index record is derived from the header just read and compared as a whole, so
      // the two files cannot drift apart in a single field unnoticed.
      EXPECT_EQ(index[i], radata::makeIndexRecord(h, radata::IndexRule::kByName)) << a.number << "/" << i;
      if (h.isHeaderLine()) {
        for (std::uint32_t crc : index[i].keywordCrcs) EXPECT_EQ(crc, 0u);
        ++headerLines;
      }
      // Descriptions follow each other, each ended by one zero byte.
      EXPECT_EQ(h.descriptionOffset, expectedOffset);
      // The iterator below may not be moved past the end, so the test stops here on a bad offset.
      // Equality is refused too, since even an empty description needs its zero byte.
      ASSERT_LT(h.descriptionOffset, text.size());
      const auto begin = text.begin() + h.descriptionOffset;
      const auto zero = std::find(begin, text.end(), 0);
      ASSERT_NE(zero, text.end());
      const std::string description(begin, zero);
      EXPECT_EQ(description, a.entries[i].description);
      EXPECT_EQ(h.name.text(), a.entries[i].name);
      expectedOffset = static_cast<std::uint32_t>(zero - text.begin()) + 1;
      if (description.find("\r\n") != std::string::npos) ++multiLine;
    }
    // The last zero byte must also be the last byte of the file, so nothing follows the final
    // description.
    EXPECT_EQ(expectedOffset, text.size());
    // Header lines come first, then the file entries.
    for (std::size_t i = 0; i < headers.size(); ++i) EXPECT_EQ(headers[i].isHeaderLine(), i < a.headerLines);
  }
  // Without these two checks the test could pass on a board that has no such records at all.
  EXPECT_GT(multiLine, 0u);
  EXPECT_GT(headerLines, 0u);
}

TEST_F(GeneratedBoardTest, FilesOnDiskMatchTheirRecords) {
  const Board& b = board();
  unsigned marked = 0, offline = 0, missing = 0, present = 0;
  for (const GeneratedArea& a : b.generated().areas) {
    if (a.name.empty()) continue;
    const auto headers = readRecords<FileHeaderRecord>(b.fdbFile("HDR", a.number));
    // The names of the file entries in this area, needed after the loop to tell listed files from
    // orphans.
    std::set<std::string> listed;
    for (std::size_t i = 0; i < headers.size(); ++i) {
      const FileHeaderRecord& h = headers[i];
      if (h.isHeaderLine()) continue;
      listed.insert(h.name.text());
      const fs::path file = a.hostPath / h.name.text();
      const bool isMarked = h.attributes & FileHeaderRecord::kMarkedForDeletion;
      const bool isOffline = h.attributes & FileHeaderRecord::kOffline;
      marked += isMarked;
      offline += isOffline;
      // The presence of the file must match what the generator reported; entries and headers share
      // the same index.
      EXPECT_EQ(fs::exists(file), a.entries[i].onDisk) << file;
      if (!a.entries[i].onDisk) {
        // A file counts as missing when it is absent and neither flag explains why.
        if (!isMarked && !isOffline) ++missing;
        continue;
      }
      // A file that is present may carry neither flag: marked and offline entries have no file on
      // this board.
      EXPECT_FALSE(isMarked || isOffline) << file;
      ++present;
      const auto bytes = readFileBytes(file);
      EXPECT_EQ(bytes.size(), h.size) << file;
      // Size and CRC are taken from the bytes on disk, so the record has to describe the real
      // content.
      EXPECT_EQ(crc32Of(bytes.data(), bytes.size()), h.crc32) << file;
      // The file's own time is the record's file date (local time).
      const auto mtime = fs::last_write_time(file);
      const auto sys = std::chrono::file_clock::to_sys(mtime);
      const std::time_t t = std::chrono::system_clock::to_time_t(sys);
      std::tm tm{};
      // The record holds local time, so the file time is converted to local time as well. The
      // comparison stops at the minutes.
      localtime_r(&t, &tm);
      const DateTime d = unpackStamp(h.fileDate);
      EXPECT_EQ(tm.tm_year + 1900, d.year);
      EXPECT_EQ(tm.tm_mon + 1, d.month);
      EXPECT_EQ(tm.tm_mday, d.day);
      EXPECT_EQ(tm.tm_hour, d.hour);
      EXPECT_EQ(tm.tm_min, d.minute);
      // File date, upload date and the plan's today must follow in that order, compared in packed
      // form.
      EXPECT_LE(h.fileDate, h.uploadDate);
      EXPECT_LE(h.uploadDate, packStamp(b.plan().today));
    }
    for (const std::string& orphan : a.orphanFiles) {
      EXPECT_TRUE(fs::exists(a.hostPath / orphan)) << orphan;
      EXPECT_FALSE(listed.count(orphan)) << orphan;
    }
    EXPECT_EQ(a.orphanFiles.size(), 2u);
    // Nothing else lies in the directory.
    std::size_t onDisk = 0;
    // Two checks together cover the directory: each name found must be listed or an orphan, and
    // the number found must equal the orphans plus the entries reported as on disk.
    for (const auto& e : fs::directory_iterator(a.hostPath)) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(listed.count(name) || std::count(a.orphanFiles.begin(), a.orphanFiles.end(), name)) << name;
      ++onDisk;
    }
    EXPECT_EQ(onDisk, a.orphanFiles.size() + std::count_if(a.entries.begin(), a.entries.end(),
                                                           [](const GeneratedEntry& e) { return e.onDisk; }));
  }
  EXPECT_GT(marked, 0u);
  EXPECT_GT(offline, 0u);
  EXPECT_GT(missing, 0u);
  EXPECT_GT(present, 0u);
}

TEST_F(GeneratedBoardTest, ZipFilesAreRealArchives) {
  const Board& b = board();
  int tested = 0;
  for (const GeneratedArea& a : b.generated().areas) {
    for (const GeneratedEntry& e : a.entries) {
      // Three archives are enough, as each one starts unzip twice. The check after the loops
      // demands exactly three, so the board must hold at least that many.
      if (!e.onDisk || !e.name.ends_with(".ZIP") || tested >= 3) continue;
      // The -t option makes unzip verify the contents of the archive, and its exit status is 0
      // when it finds no error.
      const auto r = test::runProgram("/usr/bin/unzip", {"-tq", (a.hostPath / e.name).string()});
      EXPECT_EQ(r.exitCode, 0) << e.name << r.stdoutText << r.stderrText;
      const auto diz =
          test::runProgram("/usr/bin/unzip", {"-p", (a.hostPath / e.name).string(), "FILE_ID.DIZ"});
      std::string expected = e.description;
      // FILE_ID.DIZ is expected with LF between its lines and CR LF at the end: the description
      // "A\r\nB" becomes "A\nB\r\n". Each replacement removes one pair, so the loop ends.
      for (std::size_t p; (p = expected.find("\r\n")) != std::string::npos;) expected.replace(p, 2, "\n");
      EXPECT_EQ(diz.stdoutText, expected + "\r\n");
      ++tested;
    }
  }
  EXPECT_EQ(tested, 3);
}

TEST_F(GeneratedBoardTest, SystemRecordsHoldTheSpec) {
  const Board& b = board();
  const auto& g = b.generated();
  const auto bytes = readFileBytes(b.host(g.configRa));
  // value() throws when the record cannot be decoded, so a bad CONFIG.RA fails the test before any
  // field is compared.
  const auto config = std::make_unique<radata::ConfigRaRecord>(radata::ConfigRaRecord::decode(bytes).value());
  EXPECT_EQ(config->version, 0x0200);
  EXPECT_EQ(config->messageBasePath.text(), "C:\\RA\\MSGBASE\\");
  EXPECT_EQ(config->fileBasePath.text(), "C:\\RA\\FDB\\");
  EXPECT_EQ(config->systemName.text(), b.plan().systemName);
  EXPECT_EQ(config->sysopName.text(), b.plan().sysopName);
  EXPECT_EQ(config->excludeSysopFromRankings, 1);
  EXPECT_EQ(config->messageBaseShared, 0);
  EXPECT_EQ(config->logStyle, 0);

  const auto users = readRecords<radata::UserRecord>(b.host(g.usersBbs));
  ASSERT_EQ(users.size(), 60u);
  EXPECT_EQ(users[0].name.text(), b.plan().sysopName);
  EXPECT_TRUE(users[49].name.empty());  // a deleted record still counts
  std::set<std::string> names;
  for (std::size_t i = 0; i < users.size(); ++i) {
    EXPECT_EQ(users[i].name.text(), g.userNames[i]);
    // Deleted users have an empty name, so they must be skipped before the names are tested for
    // duplicates.
    if (users[i].name.empty()) continue;
    EXPECT_TRUE(names.insert(users[i].name.text()).second) << users[i].name.text();
  }
  // The sysop's texts lie in the system directory, in CR LF lines.
  for (const char* name : {"KORVA.HDR", "COMMENT.TXT", "UPLOADS.TXT", "CARRIER.TXT", "NEWUSER.TXT",
                           "ALLHEAD.TXT", "ALLFOOT.TXT", "NEWHEAD.TXT", "NEWFOOT.TXT"}) {
    const std::string text = test::readFileText(b.host(g.systemPath + name));
    EXPECT_TRUE(text.ends_with("\r\n")) << name;
    // Equal counts of CR and LF show up a line end written with one of them alone.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r')) << name;
  }
  const auto areas = readRecords<radata::MessageAreaRecord>(b.host(g.messagesRa));
  ASSERT_EQ(areas.size(), b.plan().messageAreas);
  for (const auto& m : areas) EXPECT_FALSE(m.name.empty());
  EXPECT_EQ(areas[1].areaType, 2);
}

TEST_F(GeneratedBoardTest, LogLinesNameListedFilesAndKnownUsers) {
  const Board& b = board();
  const auto& g = b.generated();
  const auto lines = test::readLines(b.host(g.raLog));
  // readLines splits at CR LF alone, so a log with bare LF ends would give too few lines here.
  ASSERT_EQ(lines.size(), g.raLogLineCount);
  EXPECT_EQ(lines.front(), g.raLogFirstLine);
  std::set<std::string> files;
  // The log names files by full DOS path. dosPath ends in a backslash, so the name can be appended
  // directly; entries without a name are left out.
  for (const GeneratedArea& a : g.areas)
    for (const GeneratedEntry& e : a.entries)
      if (!e.name.empty()) files.insert(a.dosPath + e.name);
  std::set<std::string> users(g.userNames.begin(), g.userNames.end());
  unsigned downloads = 0, sessions = 0;
  for (const std::string& line : lines) {
    if (auto p = line.find("Download ["); p != std::string::npos) {
      // The path is the rest of the line after "] ", so it starts two characters after the
      // bracket.
      const auto close = line.find("] ", p);
      ASSERT_NE(close, std::string::npos) << line;
      EXPECT_TRUE(files.count(line.substr(close + 2))) << line;
      ++downloads;
    }
    if (auto p = line.find(" on-line"); p != std::string::npos) {
      // The user name lies between the first blank after "RA" and " on-line". In "RA1 SOME USER
      // on-line" it is "SOME USER", so blanks inside the name do no harm.
      const auto ra = line.find("RA");
      const auto blank = line.find(' ', ra);
      EXPECT_TRUE(users.count(line.substr(blank + 1, p - blank - 1))) << line;
      ++sessions;
    }
  }
  // The checks above sit behind conditions, so these counts make sure that they have run.
  EXPECT_GT(downloads, 5u);
  EXPECT_GT(sessions, 5u);
  const auto mailer = test::readLines(b.host(g.mailerLog));
  ASSERT_GE(mailer.size(), 2u);
  EXPECT_EQ(mailer[1], g.mailerLogSecondLine);
  EXPECT_TRUE(std::any_of(mailer.begin(), mailer.end(),
                          [](const std::string& l) { return l.find("FREQ") != l.npos; }));
}

// The boards a and b come from the same plan and lie in different directories; c differs from them
// in its seed alone.
TEST(BoardGeneratorTest, SameSeedGivesSameBytesAndAnotherSeedDoesNot) {
  BoardPlan spec = Board::smallPlan();
  spec.areas = 3;
  const Board a(spec), b(spec);
  spec.seed = 2;
  const Board c(spec);
  std::size_t compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(a.hostRoot())) {
    if (!entry.is_regular_file()) continue;
    // Paths are compared relative to each root, since the roots themselves differ.
    const fs::path rel = fs::relative(entry.path(), a.hostRoot());
    ASSERT_TRUE(fs::exists(b.hostRoot() / rel)) << rel;
    EXPECT_EQ(readFileBytes(entry.path()), readFileBytes(b.hostRoot() / rel)) << rel;
    // File times have to match too, so they must follow from the plan and not from the moment of
    // writing.
    EXPECT_EQ(fs::last_write_time(entry.path()), fs::last_write_time(b.hostRoot() / rel)) << rel;
    ++compared;
  }
  // Guards against a pass on a tree that is nearly empty.
  EXPECT_GT(compared, 30u);
  EXPECT_NE(readFileBytes(a.fdbFile("HDR", 1)), readFileBytes(c.fdbFile("HDR", 1)));
  EXPECT_NE(readFileBytes(a.host(a.generated().raLog)), readFileBytes(c.host(c.generated().raLog)));
}

TEST(BoardGeneratorTest, RecordsWithoutFilesForLargeBoards) {
  BoardPlan spec = Board::smallPlan();
  spec.areas = 2;
  spec.filesPerArea = 500;
  // With this off the area directories are still made but stay empty; even the three orphans asked
  // for below are not written.
  spec.createFiles = false;
  spec.recordEntries = false;
  spec.orphanFilesPerArea = 3;
  const Board b(spec);
  for (std::uint32_t n = 1; n <= 2; ++n) {
    // The 500 files and two header lines make 502 records.
    EXPECT_EQ(b.area(n).records, 502u);
    // Without recorded entries the generator reports just a sample, so the names are checked from
    // the HDR file itself.
    EXPECT_EQ(b.area(n).entries.size(), kSampleEntries);
    EXPECT_EQ(fs::file_size(b.fdbFile("HDR", n)), 502u * 194);
    EXPECT_TRUE(fs::is_empty(b.area(n).hostPath));
    const auto headers = readRecords<FileHeaderRecord>(b.fdbFile("HDR", n));
    std::set<std::string> names;
    for (const auto& h : headers) {
      if (h.isHeaderLine()) continue;
      EXPECT_TRUE(names.insert(h.name.text()).second) << h.name.text();
      EXPECT_GT(h.size, 0u);
    }
    // Together with the duplicate check this shows 500 different names.
    EXPECT_EQ(names.size(), 500u);
  }
}

TEST(BoardGeneratorTest, DamagedSystemFilesOnRequest) {
  BoardPlan spec = Board::smallPlan();
  // The version is stored low byte first, so 0x0110 must appear as 0x10 and then 0x01, in a file
  // of unchanged size.
  spec.configRaVersion = 0x0110;
  spec.filesRaTrailingBytes = 100;
  const Board b(spec);
  const auto config = readFileBytes(b.host(b.generated().configRa));
  ASSERT_EQ(config.size(), 6331u);
  EXPECT_EQ(config[0], 0x10);
  EXPECT_EQ(config[1], 0x01);
  // Four areas take 672 bytes, and the 100 extra make 772, which is no whole number of records;
  // readRecords would throw on this file.
  EXPECT_EQ(fs::file_size(b.host(b.generated().filesRa)), 4u * 168 + 100);
}

// Each case starts again from the small plan, so one fault at a time leads to the refusal.
TEST(BoardGeneratorTest, RefusesSpecsItCannotWrite) {
  test::TempDir dir;
  BoardPlan spec = Board::smallPlan();
  // Each share is possible alone, but together they ask for 120 percent of the files.
  spec.markedPercent = 60;
  spec.offlinePercent = 60;
  EXPECT_THROW(generateBoard(dir.path(), spec), std::runtime_error);
  spec = Board::smallPlan();
  spec.orphanFilesPerArea = 27;
  EXPECT_THROW(generateBoard(dir.path(), spec), std::runtime_error);
  spec = Board::smallPlan();
  spec.today.year = 1980;
  EXPECT_THROW(generateBoard(dir.path(), spec), std::runtime_error);
  spec = Board::smallPlan();
  // 168 bytes are exactly one area record, so this tail would look like a further area and not
  // like a damaged end.
  spec.filesRaTrailingBytes = 168;
  EXPECT_THROW(generateBoard(dir.path(), spec), std::runtime_error);
  spec = Board::smallPlan();
  spec.enabledTasks = {"NOSUCHTASK"};
  EXPECT_THROW(generateBoard(dir.path(), spec), std::runtime_error);
}

}  // namespace
}  // namespace korva::fixture
