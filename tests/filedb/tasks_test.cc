// The file database tasks in whole korva runs on generated boards: reached by
// keyword and by run flag, with their screen steps and log lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "area_fixture.h"
#include "common/configuration.h"
#include "korva/filedb/listing_order.h"
#include "korva/radata/file_database.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "platform/file_system_wrapper.h"
#include "support/board_run.h"

namespace korva::filedb {
namespace {

using radata::FileHeaderRecord;
using radata::FileIndexRecord;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Named files and header lines both count as records, and a header line is a record with an empty
// name. The checks below take the actual counts of records and marked files from the generated
// area, not from these numbers.
fixture::BoardPlan spec() {
  auto s = test::Board::smallPlan();
  s.areas = 4;
  s.filesPerArea = 40;
  s.headerLines = 2;
  return s;
}

std::vector<FileHeaderRecord> headers(const test::Board& b, unsigned n) {
  return test::readRecords<FileHeaderRecord>(b.fdbFile("HDR", n));
}
std::vector<FileIndexRecord> indexes(const test::Board& b, unsigned n) {
  return test::readRecords<FileIndexRecord>(b.fdbFile("IDX", n));
}
std::string text(const test::Board& b, unsigned n) { return test::readFileText(b.fdbFile("TXT", n)); }
// Takes the text up to the next zero byte: with offset 5 and a zero at 12 it returns 7 characters.
// Without a zero, find gives npos and substr clamps the huge length to the end of the text. An
// offset at or past the end returns a marker, as substr would throw for one past it.
std::string descriptionAt(const std::string& txt, std::uint32_t offset) {
  if (offset >= txt.size()) return "<beyond end>";
  return txt.substr(offset, txt.find('\0', offset) - offset);
}

// Index and header agree, and every file entry finds the description it was
// generated with.
void expectAreaIntact(const test::Board& b, unsigned n) {
  const auto h = headers(b, n);
  const auto x = indexes(b, n);
  ASSERT_EQ(h.size(), x.size()) << "area " << n;
  // Descriptions are looked up by name, not position, so the check still works after records were
  // sorted or dropped. Names must be unique within an area, since a repeated one would keep just
  // its last description.
  std::map<std::string, std::string> generated;
  for (const auto& e : b.area(n).entries)
    if (!e.name.empty()) generated[e.name] = e.description;
  const std::string txt = text(b, n);
  for (std::size_t i = 0; i < h.size(); ++i) {
    EXPECT_EQ(h[i].name, x[i].name);
    EXPECT_EQ(h[i].descriptionOffset, x[i].descriptionOffset);
    if (!h[i].name.empty()) {
      EXPECT_EQ(descriptionAt(txt, h[i].descriptionOffset), generated.at(h[i].name.text()))
          << h[i].name.text();
    }
  }
}

TEST(FiledbTasks, AbcByKeywordSortsEveryArea) {
  test::Board board(spec());
  test::BoardRun run(board, board.plan().today);
  ASSERT_EQ(run.run({"abc"}), 0);
  for (unsigned n = 1; n <= 4; ++n) {
    const auto h = headers(board, n);
    ASSERT_EQ(h.size(), board.area(n).records);
    // Neighbours are compared where both have names, so order is not checked across a header line.
    for (std::size_t i = 1; i < h.size(); ++i) {
      if (!h[i - 1].name.empty() && !h[i].name.empty()) {
        EXPECT_LE(compareNames(h[i - 1].name, h[i].name), 0);
      }
    }
    expectAreaIntact(board, n);
  }
  EXPECT_THAT(run.logLinesWith("(ABC)"), ElementsAre(HasSubstr("(ABC) File listings alphabetized")));
  EXPECT_THAT(run.console().lines(), ::testing::Contains(HasSubstr("Alphabetizing File Listings")));
}

TEST(FiledbTasks, AbcByRunFlagInConfiguredMode) {
  auto s = spec();
  s.enabledTasks = {"ABC"};
  test::Board board(s);
  test::BoardRun run(board, board.plan().today);
  // No keywords are given here, so the choice comes from enabledTasks; the missing PACK line shows
  // that a task left out of it does not run.
  ASSERT_EQ(run.run(), 0);
  EXPECT_THAT(run.logLinesWith("(ABC) File listings alphabetized"), SizeIs(1));
  EXPECT_THAT(run.logLinesWith("(PACK)"), IsEmpty());
}

TEST(FiledbTasks, PackThenKillHead) {
  test::Board board(spec());
  test::BoardRun run(board, board.plan().today);
  ASSERT_EQ(run.run({"PACK", "KILLHEAD"}), 0);
  for (unsigned n = 1; n <= 4; ++n) {
    const auto& area = board.area(n);
    const auto h = headers(board, n);
    // Both tasks drop records: with 45 records, 3 of them marked and 2 header lines, 40 would have
    // to remain. The sum relies on no header line being marked, as it would be subtracted twice.
    EXPECT_EQ(h.size(), area.records - area.marked - area.headerLines) << n;
    for (const auto& r : h) {
      EXPECT_FALSE(r.name.empty());
      EXPECT_EQ(r.attributes & FileHeaderRecord::kMarkedForDeletion, 0);
    }
    expectAreaIntact(board, n);
  }
  EXPECT_THAT(run.logLinesWith("(PACK)"), ElementsAre(HasSubstr("(PACK) File database packed")));
  EXPECT_THAT(run.logLinesWith("(KILLHEAD)"),
              ElementsAre(HasSubstr("(KILLHEAD) Headers removed from file listings")));
}

TEST(FiledbTasks, PackWithTooLittleMemoryOnlyLogs) {
  test::Board board(spec());
  test::BoardRun run(board, board.plan().today);
  // 10000 is below the 16384 bytes the task asks for. The run still returns 0, and the unchanged
  // header file and the absent screen step show that PACK gave up before it began work.
  run.environment().setFreeMemory(10000);
  const auto before = test::readFileBytes(board.fdbFile("HDR", 1));
  ASSERT_EQ(run.run({"PACK"}), 0);
  EXPECT_THAT(run.logLinesWith("(PACK)"),
              ElementsAre(HasSubstr(
                  "(PACK) ! Insufficient memory - Only 10000 bytes available, need at least 16384")));
  EXPECT_EQ(test::readFileBytes(board.fdbFile("HDR", 1)), before);
  EXPECT_THAT(run.console().lines(), ::testing::Not(::testing::Contains(HasSubstr("Packing file database"))));
}

TEST(FiledbTasks, PackSkipsAnAreaInUse) {
  test::Board board(spec());
  test::BoardRun run(board, board.plan().today);
  const auto before = test::readFileBytes(board.fdbFile("HDR", 2));
  // The handle lives to the end of the test, so the area stays in use for the whole run. One open
  // file of the three is enough for PACK to leave the area's header file alone.
  auto held = run.files().open("C:\\RA\\FDB\\TXT\\FDB2.TXT", radata::kSharedReadWrite);
  ASSERT_TRUE(held.ok());
  ASSERT_EQ(run.run({"PACK"}), 0);
  EXPECT_THAT(run.logLinesWith("is in use"), ElementsAre(HasSubstr("(PACK) Area #2 is in use, skipping")));
  EXPECT_EQ(test::readFileBytes(board.fdbFile("HDR", 2)), before);
  // Area 1 is still packed, so one busy area does not stop the task. Header lines remain in the
  // count because KILLHEAD did not run.
  EXPECT_EQ(headers(board, 1).size(), board.area(1).records - board.area(1).marked);
}

TEST(FiledbTasks, BakThenRestoreGivesTheFilesBack) {
  test::Board board(spec());
  test::BoardRun run(board, board.plan().today);
  std::vector<std::vector<std::uint8_t>> before;
  for (const char* kind : {"HDR", "IDX", "TXT"})
    before.push_back(test::readFileBytes(board.fdbFile(kind, 3)));
  ASSERT_EQ(run.run({"BAK", "PACK", "KILLHEAD"}), 0);
  // Without a real change here, the header comparison after RESTORE would pass even if nothing had
  // been restored.
  ASSERT_NE(test::readFileBytes(board.fdbFile("HDR", 3)), before[0]);
  ASSERT_EQ(run.run({"RESTORE"}), 0);
  int k = 0;
  for (const char* kind : {"HDR", "IDX", "TXT"})
    EXPECT_EQ(test::readFileBytes(board.fdbFile(kind, 3)), before[k++]);
  EXPECT_THAT(run.logLinesWith("(BAK)"), ElementsAre(HasSubstr("(BAK) Backups made of file database")));
  EXPECT_THAT(run.logLinesWith("(RESTORE)"),
              ElementsAre(HasSubstr("(RESTORE) File database restored from .BAK files")));
}

TEST(FiledbTasks, RestoreWithoutBackupsChangesNothingAndIncompleteBackupsAreNotUsed) {
  test::Board board(spec());
  test::BoardRun run(board, board.plan().today);
  const auto hdr = test::readFileBytes(board.fdbFile("HDR", 1));
  ASSERT_EQ(run.run({"RESTORE"}), 0);
  EXPECT_EQ(test::readFileBytes(board.fdbFile("HDR", 1)), hdr);
  // Only a header backup: restoring it alone would mix generations.
  test::writeFileBytes(board.host("C:\\RA\\FDB\\HDR\\FDB1.BAK"), std::vector<std::uint8_t>(194, 0));
  ASSERT_EQ(run.run({"RESTORE"}), 0);
  EXPECT_EQ(test::readFileBytes(board.fdbFile("HDR", 1)), hdr);
  // The log keeps the lines of earlier runs on the same board, so the single match covers both
  // RESTORE runs.
  EXPECT_THAT(run.logLinesWith("! (RESTORE) Area #1"), SizeIs(1));
}

TEST(FiledbTasks, RestoreRefusesADamagedBackup) {
  struct Damage {
    const char* what;
    const char* kind;
    std::size_t keep;  // bytes of the backup left
  };
  // An index record is 41 bytes: 410 leaves ten whole records, too few for the header, while 400
  // leaves nine and 31 stray bytes. The two index cases thus test the count and the record
  // boundary separately.
  for (const Damage& d : {Damage{"header cut inside a record", "HDR", 1000},
                          Damage{"index shorter than the header", "IDX", 410},
                          Damage{"index cut inside a record", "IDX", 400},
                          Damage{"descriptions cut short", "TXT", 20}}) {
    SCOPED_TRACE(d.what);
    test::Board board(spec());
    test::BoardRun run(board, board.plan().today);
    ASSERT_EQ(run.run({"BAK"}), 0);
    // Removing the headers makes the live files differ from the backup, so a wrongful restore
    // would show.
    ASSERT_EQ(run.run({"KILLHEAD"}), 0);
    const std::string backup = std::string("C:\\RA\\FDB\\") + d.kind + "\\FDB2.BAK";
    auto bytes = test::readFileBytes(board.host(backup));
    // The backup must be longer than keep, or resize would pad it with zeros instead of cutting
    // it.
    ASSERT_GT(bytes.size(), d.keep);
    bytes.resize(d.keep);
    test::writeFileBytes(board.host(backup), bytes);
    std::vector<std::vector<std::uint8_t>> live;
    // The live files are saved after KILLHEAD, because refusing the backup means keeping this
    // state in all three files, not just the kind that was damaged.
    for (const char* kind : {"HDR", "IDX", "TXT"}) live.push_back(test::readFileBytes(board.fdbFile(kind, 2)));
    ASSERT_EQ(run.run({"RESTORE"}), 0);
    std::size_t k = 0;
    for (const char* kind : {"HDR", "IDX", "TXT"})
      EXPECT_EQ(test::readFileBytes(board.fdbFile(kind, 2)), live[k++]) << kind;
    EXPECT_THAT(run.logLinesWith("! (RESTORE)"),
                ElementsAre(HasSubstr("! (RESTORE) Area #2: backup is damaged, not restored")));
    // The whole backup of area 1 was restored.
    EXPECT_EQ(test::readFileBytes(board.fdbFile("HDR", 1)),
              test::readFileBytes(board.host("C:\\RA\\FDB\\HDR\\FDB1.BAK")));
  }
}

TEST(FiledbTasks, BakKeepsTheEarlierBackupWhenACopyFails) {
  test::Board board(spec());
  test::BoardRun run(board, board.plan().today);
  ASSERT_EQ(run.run({"BAK"}), 0);
  const auto backup = test::readFileBytes(board.host("C:\\RA\\FDB\\HDR\\FDB2.BAK"));
  ASSERT_EQ(run.run({"PACK"}), 0);
  // The description file of area 2 becomes unreadable after start-up.
  struct Vanishing : platform::FileSystemWrapper {
    using FileSystemWrapper::FileSystemWrapper;
    platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                              platform::OpenMode mode) override {
      // The path must match this spelling exactly for the open to be refused. The header file can
      // still be opened, so keeping its earlier backup means that one unreadable file holds back
      // the whole set.
      if (path == "C:\\RA\\FDB\\TXT\\FDB2.TXT") return platform::DosStatus(platform::dos::kAccessDenied);
      return inner().open(path, mode);
    }
  };
  Vanishing vanishing(run.files());
  ASSERT_EQ(run.run({"BAK"}, &vanishing), 0);
  // Area 2 keeps its whole earlier backup; area 1 got the packed files.
  EXPECT_EQ(test::readFileBytes(board.host("C:\\RA\\FDB\\HDR\\FDB2.BAK")), backup);
  EXPECT_EQ(test::readFileBytes(board.host("C:\\RA\\FDB\\HDR\\FDB1.BAK")),
            test::readFileBytes(board.fdbFile("HDR", 1)));
  EXPECT_THAT(run.logLinesWith("! (BAK) Area #2"), SizeIs(1));
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\RA\\FDB\\HDR\\FDB2.BK$")));
}

// RESTORE covers every valid area: also one that BAK's area map leaves out
// and that has backups from elsewhere; one without backups stays as it is.
TEST(FiledbTasks, RestoreCoversAreasOutsideTheBackupMap) {
  test::Board board(spec());
  test::BoardRun run(board, board.plan().today);
  const auto config = board.generated().korvaConfig;
  const auto header = loadConfiguration(run.files(), config).orThrow("test:config").header;
  std::vector<std::uint8_t> map(header.areaMapBytes, 0);
  // Bit n - 1 stands for area n: 0x01 is area 1, 0x04 is area 3, and together they make 0x05.
  // Areas 2 and 4 stay out.
  map[0] = 0x01 | 0x04;  // areas 1 and 3
  writeAreaMap(run.files(), config, area_map::kBak, map);
  const std::vector<std::string> kinds = {"HDR", "IDX", "TXT"};
  std::vector<std::vector<std::uint8_t>> area2;
  for (const auto& kind : kinds) {
    area2.push_back(test::readFileBytes(board.fdbFile(kind, 2)));
    // BAK will not make this backup, so it is written by hand from the live files before a task
    // changes them.
    test::writeFileBytes(board.host("C:\\RA\\FDB\\" + kind + "\\FDB2.BAK"), area2.back());
  }
  ASSERT_EQ(run.run({"BAK"}), 0);
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\RA\\FDB\\HDR\\FDB4.BAK")));
  ASSERT_EQ(run.run({"KILLHEAD"}), 0);
  // Saved after KILLHEAD, since without a backup area 4 has to keep the files that task left.
  const auto area4 = test::readFileBytes(board.fdbFile("HDR", 4));
  ASSERT_NE(test::readFileBytes(board.fdbFile("HDR", 2)), area2[0]);
  ASSERT_EQ(run.run({"RESTORE"}), 0);
  for (std::size_t k = 0; k < kinds.size(); ++k)
    EXPECT_EQ(test::readFileBytes(board.fdbFile(kinds[k], 2)), area2[k]) << kinds[k];
  EXPECT_EQ(test::readFileBytes(board.fdbFile("HDR", 4)), area4);
  expectAreaIntact(board, 1);
  expectAreaIntact(board, 2);
  // A missing backup is no fault: area 4 is passed over without a warning.
  EXPECT_THAT(run.logLinesWith("! (RESTORE)"), IsEmpty());
}

}  // namespace
}  // namespace korva::filedb
