// ABC, PACK, KILLHEAD and RESTORE on areas written to disk, and the crash harness
// that kills each rebuild at every disk operation in turn.
#include "korva/filedb/area_rebuilds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "korva/filedb/area_backups.h"
#include "korva/filedb/listing_order.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/crc.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/file_system_wrapper.h"

namespace korva::filedb {
namespace {

using radata::FdbFile;
using radata::FileHeaderRecord;
using testing::AreaFixture;
using ::testing::ElementsAre;
using testing::Entry;
using ::testing::IsEmpty;

using Log = testing::RecordedLog;

// Every record's offset finds the text the fixture gave it, and the index
// repeats the header records.
void expectConsistent(const AreaFixture& board, unsigned n,
                      const std::map<std::string, std::string>& textOf) {
  const auto headers = board.headers(n);
  const auto indexes = board.indexes(n);
  ASSERT_EQ(headers.size(), indexes.size());
  for (std::size_t i = 0; i < headers.size(); ++i) {
    EXPECT_EQ(headers[i].name, indexes[i].name);
    EXPECT_EQ(headers[i].descriptionOffset, indexes[i].descriptionOffset);
    EXPECT_EQ(headers[i].uploadDate, indexes[i].uploadDate);
    if (!headers[i].name.empty()) {
      EXPECT_EQ(board.descriptionAt(n, headers[i].descriptionOffset), textOf.at(headers[i].name.text()))
          << headers[i].name.text();
    }
  }
}

std::map<std::string, std::string> texts(const std::vector<Entry>& entries) {
  std::map<std::string, std::string> out;
  for (const auto& e : entries)
    if (!e.name.empty()) out[e.name] = e.description;
  return out;
}

const std::vector<Entry> kMixed = {
    {"", "=== Utilities ==="},
    {"ZIP.ZIP", "zip tool", 0, 0, 0, {"zip"}},
    {"a.zip", "small a", 1},
    {"B.ZIP", "capital b"},
    {"AB.ZIP", "ab archive"},
    {"A.ZIP", "capital a"},
    {"", ""},
    {"", "=== Games ==="},
    {"DOOM.ZIP", "shareware doom", 1},
    {"CHESS.ARJ", "chess\r\nsecond line"},
};

TEST(Alphabetize, SortsEachGroupAndKeepsHeaderLinesInPlace) {
  AreaFixture board;
  board.writeArea(3, kMixed, /*reverseText=*/true);
  const std::string textBefore = board.snapshot(3).text;
  Log log;
  EXPECT_EQ(alphabetizeArea(board.site(), 3, log.sink()), AreaResult::kRebuilt);
  EXPECT_THAT(testing::namesOf(board.headers(3)), ElementsAre("", "A.ZIP", "AB.ZIP", "B.ZIP", "ZIP.ZIP",
                                                              "a.zip", "", "", "CHESS.ARJ", "DOOM.ZIP"));
  EXPECT_EQ(board.snapshot(3).text, textBefore);  // descriptions untouched
  expectConsistent(board, 3, texts(kMixed));
  EXPECT_THAT(log.lines, IsEmpty());
  EXPECT_FALSE(board.exists(radata::rebuildJournalName(board.site().fileBasePath, 3)));
  EXPECT_FALSE(board.exists(board.site().fileName(FdbFile::kHeader, 3, ".TMP")));
}

TEST(Alphabetize, ChecksumsEveryRecordAndCarriesEveryByte) {
  AreaFixture board;
  board.writeArea(1, kMixed);
  const auto before = board.headers(1);
  ASSERT_EQ(alphabetizeArea(board.site(), 1, Log().sink()), AreaResult::kRebuilt);
  const auto after = board.headers(1);
  const auto index = board.indexes(1);
  // Header lines get checksums too: an empty keyword gives FFFFFFFF.
  EXPECT_EQ(index[0].keywordCrcs[0], 0xFFFFFFFFu);
  // ZIP.ZIP's keyword "zip" is summed in capitals.
  const auto zip =
      std::find_if(after.begin(), after.end(), [](auto& r) { return r.name.text() == "ZIP.ZIP"; });
  EXPECT_EQ(index[static_cast<std::size_t>(zip - after.begin())].keywordCrcs[0], radata::keywordCrc("ZIP"));
  // The same records, byte for byte, only in another order.
  auto encoded = [](const std::vector<FileHeaderRecord>& v) {
    std::vector<std::array<std::uint8_t, 194>> out;
    for (auto& r : v) out.push_back(r.encode());
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(encoded(before), encoded(after));
}

// ABC's files for a header file as a plain model makes them: each group in
// listingOrder, every index record from the decoded record.
testing::AreaFiles modelAlphabetized(const std::string& header) {
  const std::size_t count = header.size() / FileHeaderRecord::kSize;
  auto recordAt = [&](std::size_t i) {
    std::array<std::uint8_t, FileHeaderRecord::kSize> bytes{};
    std::copy_n(header.begin() + static_cast<std::ptrdiff_t>(i * FileHeaderRecord::kSize), bytes.size(),
                bytes.begin());
    return bytes;
  };
  std::string outHeader;
  std::string outIndex;
  auto put = [&](std::size_t i) {
    const auto bytes = recordAt(i);
    outHeader.append(bytes.begin(), bytes.end());
    const auto index =
        radata::makeIndexRecord(FileHeaderRecord::decode(bytes), radata::IndexRule::kAlways).encode();
    outIndex.append(index.begin(), index.end());
  };
  std::vector<CountedString<12>> names;
  std::size_t groupStart = 0;
  auto putGroup = [&] {
    for (std::uint32_t place : listingOrder(names)) put(groupStart + place);
    names.clear();
  };
  for (std::size_t i = 0; i < count; ++i) {
    const auto name = CountedString<12>::decode(recordAt(i), 0);
    if (name.empty()) {
      putGroup();
      put(i);
      groupStart = i + 1;
    } else {
      names.push_back(name);
    }
  }
  putGroup();
  return {outHeader, outIndex, ""};
}

// Puts `header` in place as area 1's header file, runs ABC on it and
// expects the model's files; returns them.
testing::AreaFiles alphabetizeAsTheModel(AreaFixture& board, const std::string& header,
                                         std::optional<unsigned> helpers = std::nullopt) {
  board.writeFile(board.site().liveName(FdbFile::kHeader, 1), header);
  const auto expected = modelAlphabetized(header);
  EXPECT_EQ(helpers ? alphabetizeArea(board.site(), 1, Log().sink(), *helpers)
                    : alphabetizeArea(board.site(), 1, Log().sink()),
            AreaResult::kRebuilt);
  const auto after = board.snapshot(1);
  EXPECT_TRUE(after.header == expected.header);
  EXPECT_TRUE(after.index == expected.index);
  return expected;
}

TEST(Alphabetize, ManyBlocksOfGroupsGiveTheModelsBytes) {
  // 40,000 records of random bytes (names from a few characters, so that
  // ties are common; damaged lengths; keywords of every length): groups of
  // up to 3,000 entries between header lines, some lines together, so that
  // the file is read in many pieces and groups end inside pieces and
  // across them.
  AreaFixture board;
  board.writeArea(1, kMixed);
  std::mt19937 random(40000);
  std::string header;
  std::size_t inGroup = 0;
  for (std::size_t i = 0; i < 40000; ++i) {
    std::array<std::uint8_t, FileHeaderRecord::kSize> bytes{};
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // Two lines first, then a group of exactly 3,000 entries, then groups
    // of about 400.
    const bool line = i == 0 || i == 1 || inGroup == 3000 || (i > 3002 && random() % 400 == 0);
    if (line) {
      bytes[0] = 0;
      inGroup = 0;
    } else {
      bytes[0] = static_cast<std::uint8_t>(1 + random() % 14);
      for (std::size_t k = 1; k <= 12; ++k) bytes[k] = static_cast<std::uint8_t>("AB.\x00"[random() % 4]);
      ++inGroup;
    }
    header.append(bytes.begin(), bytes.end());
  }
  const auto expected = alphabetizeAsTheModel(board, header);
  // Run again on the files it wrote: in order now, left as they are.
  ASSERT_EQ(alphabetizeArea(board.site(), 1, Log().sink()), AreaResult::kRebuilt);
  EXPECT_TRUE(board.snapshot(1).header == expected.header);
}

TEST(Alphabetize, ALargeGroupPutInOrderOnSeveralThreadsGivesTheModelsBytes) {
  // 95,000 records (18 MB, read in more than one round of pieces): a group
  // of 70,000 entries, large enough to be sorted, gathered and indexed on
  // the crew's workers, then a header line and groups of about 2,000.
  // Names from a few characters, so that many agree in their first 8 and
  // some in all 12; keywords of random bytes.
  AreaFixture board;
  board.writeArea(1, kMixed);
  std::mt19937 random(95000);
  std::string header;
  for (std::size_t i = 0; i < 95000; ++i) {
    std::array<std::uint8_t, FileHeaderRecord::kSize> bytes{};
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    if (i == 70000 || (i > 70000 && random() % 2000 == 0)) {
      bytes[0] = 0;
    } else {
      bytes[0] = static_cast<std::uint8_t>(9 + random() % 4);
      for (std::size_t k = 1; k <= 12; ++k) bytes[k] = static_cast<std::uint8_t>("AB.C"[random() % 4]);
    }
    header.append(bytes.begin(), bytes.end());
  }
  // On the caller's thread alone, and with helpers whatever the host's load.
  for (const unsigned helpers : {0u, 3u}) alphabetizeAsTheModel(board, header, helpers);
}

TEST(Alphabetize, AreaOfHeaderLinesOnlyIsUnchangedButReindexed) {
  AreaFixture board;
  board.writeArea(2, {{"", "one"}, {"", "two"}, {"", "three"}});
  const auto before = board.snapshot(2);
  ASSERT_EQ(alphabetizeArea(board.site(), 2, Log().sink()), AreaResult::kRebuilt);
  EXPECT_EQ(board.snapshot(2).header, before.header);
  EXPECT_NE(board.snapshot(2).index, before.index);  // by-name zeros became FFFFFFFF
  for (const auto& r : board.indexes(2)) EXPECT_EQ(r.keywordCrcs[4], 0xFFFFFFFFu);
}

TEST(Pack, DropsMarkedRecordsAndWritesCompactDescriptionsInRecordOrder) {
  AreaFixture board;
  board.writeArea(1, kMixed, /*reverseText=*/true);
  Log log;
  radata::DescriptionWindow window(board.files());
  ASSERT_EQ(packArea(board.site(), 1, PackFilter::kDropMarked, window, log.sink()), AreaResult::kRebuilt);
  EXPECT_THAT(testing::namesOf(board.headers(1)),
              ElementsAre("", "ZIP.ZIP", "B.ZIP", "AB.ZIP", "A.ZIP", "", "", "CHESS.ARJ"));
  using namespace std::string_literals;
  EXPECT_EQ(
      board.snapshot(1).text,
      "=== Utilities ===\0zip tool\0capital b\0ab archive\0capital a\0\0=== Games ===\0chess\r\nsecond line\0"s);
  expectConsistent(board, 1, texts(kMixed));
  // By-name rule: header lines get zero checksums.
  EXPECT_EQ(board.indexes(1)[0].keywordCrcs[0], 0u);
  EXPECT_EQ(board.indexes(1)[1].keywordCrcs[0], radata::keywordCrc("zip"));
}

TEST(KillHead, DropsHeaderLinesAndKeepsMarkedRecords) {
  AreaFixture board;
  board.writeArea(1, kMixed);
  radata::DescriptionWindow window(board.files());
  ASSERT_EQ(packArea(board.site(), 1, PackFilter::kDropHeaderLines, window, Log().sink()),
            AreaResult::kRebuilt);
  EXPECT_THAT(testing::namesOf(board.headers(1)),
              ElementsAre("ZIP.ZIP", "a.zip", "B.ZIP", "AB.ZIP", "A.ZIP", "DOOM.ZIP", "CHESS.ARJ"));
  expectConsistent(board, 1, texts(kMixed));
}

// PACK's and KILLHEAD's files for an area as a plain model makes them: the
// records kept in their order, each with its description copied whole into
// the new description file, and the index record made from the record with
// its new offset.
testing::AreaFiles modelPacked(const AreaFixture& board, unsigned n, PackFilter filter) {
  testing::AreaFiles out;
  const std::string text = board.snapshot(n).text;
  for (FileHeaderRecord record : board.headers(n)) {
    const bool kept = filter == PackFilter::kDropMarked
                          ? (record.attributes & FileHeaderRecord::kMarkedForDeletion) == 0
                          : !record.name.empty();
    if (!kept) continue;
    const std::string description = text.substr(
        record.descriptionOffset, text.find('\0', record.descriptionOffset) - record.descriptionOffset);
    record.descriptionOffset = static_cast<std::uint32_t>(out.text.size());
    out.text += description;
    out.text += '\0';
    const auto header = record.encode();
    out.header.append(header.begin(), header.end());
    const auto index = radata::makeIndexRecord(record, radata::IndexRule::kByName).encode();
    out.index.append(index.begin(), index.end());
  }
  return out;
}

TEST(Pack, ManyBlocksOfRecordsGiveTheModelsFiles) {
  // 12,500 entries (more than two blocks of records, each with more kept
  // records than one worker's share): marked entries here and there, a
  // header line every few hundred, descriptions of every length stored in
  // reverse order, so that every record's description moves.
  std::mt19937 random(12500);
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < 12500; ++i) {
    if (random() % 300 == 0) {
      entries.push_back({"", "=== Group " + std::to_string(i) + " ==="});
      continue;
    }
    Entry entry;
    entry.name = "F" + std::to_string(100000 + i).substr(1) + ".ZIP";
    entry.description = std::string(random() % 90, static_cast<char>('a' + i % 26));
    entry.attributes = random() % 7 == 0 ? FileHeaderRecord::kMarkedForDeletion : 0;
    entry.keywords = {std::string(1 + random() % 15, static_cast<char>('A' + random() % 26))};
    entries.push_back(entry);
  }
  for (const PackFilter filter : {PackFilter::kDropMarked, PackFilter::kDropHeaderLines}) {
    SCOPED_TRACE(filter == PackFilter::kDropMarked ? "PACK" : "KILLHEAD");
    AreaFixture board;
    board.writeArea(1, entries, /*reverseText=*/true);
    const auto expected = modelPacked(board, 1, filter);
    radata::DescriptionWindow window(board.files());
    Log log;
    ASSERT_EQ(packArea(board.site(), 1, filter, window, log.sink()), AreaResult::kRebuilt);
    const auto after = board.snapshot(1);
    EXPECT_TRUE(after.header == expected.header);
    EXPECT_TRUE(after.index == expected.index);
    EXPECT_TRUE(after.text == expected.text);
    EXPECT_THAT(log.lines, IsEmpty());
  }
}

TEST(KillHead, AreaOfHeaderLinesOnlyBecomesEmpty) {
  AreaFixture board;
  board.writeArea(4, {{"", "one"}, {"", "two"}});
  radata::DescriptionWindow window(board.files());
  ASSERT_EQ(packArea(board.site(), 4, PackFilter::kDropHeaderLines, window, Log().sink()),
            AreaResult::kRebuilt);
  EXPECT_EQ(board.snapshot(4), (testing::AreaFiles{"", "", ""}));
}

TEST(Pack, AreaInUseIsLoggedAndLeftAlone) {
  AreaFixture board;
  board.writeArea(12, kMixed);
  const auto before = board.snapshot(12);
  // A RemoteAccess node holds the description file open, deny-none.
  auto held = board.files().open(board.site().liveName(FdbFile::kText, 12), radata::kSharedReadWrite);
  ASSERT_TRUE(held.ok());
  ASSERT_TRUE(radata::isAreaInUse(board.site(), 12));
  Log log;
  radata::DescriptionWindow window(board.files());
  EXPECT_EQ(packArea(board.site(), 12, PackFilter::kDropMarked, window, log.sink()), AreaResult::kInUse);
  EXPECT_THAT(log.lines, ElementsAre("(PACK) Area #12 is in use, skipping"));
  EXPECT_EQ(board.snapshot(12), before);
  held.value().reset();
  EXPECT_FALSE(radata::isAreaInUse(board.site(), 12));
}

TEST(Pack, AreaThatBecomesInUseHalfWayIsLeftWhole) {
  AreaFixture board;
  // Descriptions far apart, so that the window is loaded more than once.
  std::vector<Entry> entries;
  for (int i = 0; i < 8; ++i)
    entries.push_back({"F" + std::to_string(i) + ".ZIP", std::string(6000, 'a' + i)});
  board.writeArea(1, entries);
  const auto before = board.snapshot(1);
  // A node opens the description file after the task's first look at it.
  struct OpenedLater : platform::FileSystemWrapper {
    using FileSystemWrapper::FileSystemWrapper;
    int compatibilityOpens = 0;
    platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                              platform::OpenMode mode) override {
      if (mode.share == platform::Share::kCompatibility && ++compatibilityOpens > 1)
        return platform::DosStatus(platform::dos::kSharingViolation);
      return inner().open(path, mode);
    }
  } later(board.files());
  radata::FileDatabaseSite site{later, board.site().fileBasePath, board.site().filesRaPath,
                                board.site().validAreaListPath};
  Log log;
  radata::DescriptionWindow window(later);
  EXPECT_EQ(packArea(site, 1, PackFilter::kDropMarked, window, log.sink()), AreaResult::kInUse);
  EXPECT_THAT(log.lines, ElementsAre("(PACK) Area #1 is in use, skipping"));
  EXPECT_EQ(board.snapshot(1), before);
  EXPECT_FALSE(board.exists(board.site().fileName(FdbFile::kText, 1, ".TMP")));
}

TEST(Pack, ANodeThatOpensTheDescriptionFileDuringTheRebuildHasTheAreaLeftWhole) {
  struct Case {
    const char* name;
    std::uint8_t attributes;    // of the third entry: marked or not
    std::string_view arriveAt;  // the node opens the description file when this name is opened
  };
  const std::vector<Case> cases = {
      {"an area PACK leaves as it is, the node arriving while it is read", 0, ".IDX"},
      {"an area PACK rebuilds, the node arriving while the new files are written", 1, ".TMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AreaFixture board;
    std::vector<Entry> entries;
    for (int i = 0; i < 40; ++i)
      entries.push_back({"F" + std::to_string(i) + ".ZIP", std::string(1500, static_cast<char>('a' + i % 26)),
                         static_cast<std::uint8_t>(i == 2 ? c.attributes : 0)});
    board.writeArea(1, entries);
    const auto before = board.snapshot(1);
    // A real open of the file, deny-none as a node's, made half-way.
    struct NodeArrives : platform::FileSystemWrapper {
      NodeArrives(platform::FileSystem& inner, std::string text, std::string_view at)
          : FileSystemWrapper(inner), text(std::move(text)), at(at) {}
      std::string text;
      std::string_view at;
      std::unique_ptr<platform::File> node;
      void arriveOn(std::string_view path) {
        if (node || path.size() < at.size() || path.substr(path.size() - at.size()) != at) return;
        node = std::move(inner().open(text, radata::kSharedReadWrite)).orThrow("test:node");
      }
      platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                                platform::OpenMode mode) override {
        arriveOn(path);
        return inner().open(path, mode);
      }
      platform::DosResult<std::unique_ptr<platform::File>> create(std::string_view path,
                                                                  platform::OpenMode mode) override {
        auto made = inner().create(path, mode);
        arriveOn(path);
        return made;
      }
    } arrives(board.files(), board.site().liveName(FdbFile::kText, 1), c.arriveAt);
    radata::FileDatabaseSite site{arrives, board.site().fileBasePath, board.site().filesRaPath,
                                  board.site().validAreaListPath};
    Log log;
    radata::DescriptionWindow window(arrives);
    EXPECT_EQ(packArea(site, 1, PackFilter::kDropMarked, window, log.sink()), AreaResult::kInUse);
    EXPECT_NE(arrives.node, nullptr);
    EXPECT_THAT(log.lines, ElementsAre("(PACK) Area #1 is in use, skipping"));
    EXPECT_EQ(board.snapshot(1), before);
    for (FdbFile kind : {FdbFile::kHeader, FdbFile::kIndex, FdbFile::kText})
      EXPECT_FALSE(board.exists(board.site().fileName(kind, 1, ".TMP")));
    // Once the node has gone, the area is packed.
    arrives.node.reset();
    arrives.at = "no such name";
    Log again;
    EXPECT_EQ(packArea(site, 1, PackFilter::kDropMarked, window, again.sink()), AreaResult::kRebuilt);
    EXPECT_THAT(again.lines, IsEmpty());
    EXPECT_EQ(board.headers(1).size(), c.attributes ? 39u : 40u);
  }
}

TEST(Pack, LongDescriptionsAreCopiedWholeUpToTheWindowSizeAndCutBeyond) {
  AreaFixture board;
  std::string longest(40000, 'x');
  for (std::size_t i = 0; i < longest.size(); i += 97) longest[i] = static_cast<char>('a' + i % 26);
  const std::size_t windowSize = radata::DescriptionWindow::kSize;
  const std::vector<Entry> entries = {{"SHORT.ZIP", "short"},
                                      {"MIDDLE.ZIP", std::string(5000, 'm')},
                                      {"FULL.ZIP", std::string(windowSize, 'f')},
                                      {"LONG.ZIP", longest},
                                      {"LAST.ZIP", "last"}};
  board.writeArea(1, entries);
  radata::DescriptionWindow window(board.files());
  Log log;
  ASSERT_EQ(packArea(board.site(), 1, PackFilter::kDropMarked, window, log.sink()), AreaResult::kRebuilt);
  auto expected = texts(entries);
  expected["LONG.ZIP"] = longest.substr(0, windowSize);
  expectConsistent(board, 1, expected);
  EXPECT_EQ(board.snapshot(1).text.size(), 5 + 5000 + windowSize + windowSize + 4 + 5u);
  EXPECT_THAT(log.lines, ElementsAre("! Area #1: description of LONG.ZIP runs past 16384 bytes, cut"));
}

TEST(Pack, OffsetBeyondTheEndGivesAnEmptyDescriptionAndALogLine) {
  AreaFixture board;
  board.writeArea(1, {{"GOOD.ZIP", "good"}, {"BAD.ZIP", "bad"}});
  // Point BAD.ZIP far beyond the description file.
  std::string header = board.readFile(board.site().liveName(FdbFile::kHeader, 1));
  header[194 + 170] = '\x10';
  header[194 + 171] = '\x27';
  board.writeFile(board.site().liveName(FdbFile::kHeader, 1), header);
  Log log;
  radata::DescriptionWindow window(board.files());
  ASSERT_EQ(packArea(board.site(), 1, PackFilter::kDropMarked, window, log.sink()), AreaResult::kRebuilt);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_THAT(log.lines[0],
              ::testing::StartsWith("! (PACK) Area #1: description of BAD.ZIP at offset 10000"));
  expectConsistent(board, 1, {{"GOOD.ZIP", "good"}, {"BAD.ZIP", ""}});
}

TEST(Rebuilds, DamagedHeaderFileIsLoggedAndLeftAlone) {
  AreaFixture board;
  board.writeArea(1, kMixed);
  std::string header = board.readFile(board.site().liveName(FdbFile::kHeader, 1));
  header.resize(header.size() - 7);
  board.writeFile(board.site().liveName(FdbFile::kHeader, 1), header);
  const auto before = board.snapshot(1);
  Log log;
  radata::DescriptionWindow window(board.files());
  EXPECT_EQ(alphabetizeArea(board.site(), 1, log.sink()), AreaResult::kDamaged);
  EXPECT_EQ(packArea(board.site(), 1, PackFilter::kDropMarked, window, log.sink()), AreaResult::kDamaged);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_THAT(log.lines[0], ::testing::StartsWith("! (ABC) Area #1: header file"));
  EXPECT_THAT(log.lines[1], ::testing::StartsWith("! (PACK) Area #1: header file"));
  EXPECT_EQ(board.snapshot(1), before);
}

TEST(Rebuilds, MissingIndexFileOfAValidAreaIsFatal) {
  AreaFixture board;
  board.writeArea(1, kMixed);
  std::filesystem::remove(board.host(board.site().liveName(FdbFile::kIndex, 1)));
  EXPECT_THROW((void)alphabetizeArea(board.site(), 1, Log().sink()), platform::DosError);
}

// --- Crash harness ------------------------------------------------------------

enum class Task { kAbc, kPack, kKillHead, kRestore };

AreaResult runTask(Task task, const radata::FileDatabaseSite& site) {
  radata::DescriptionWindow window(site.files);
  switch (task) {
    case Task::kAbc:
      return alphabetizeArea(site, 1, Log().sink());
    case Task::kPack:
      return packArea(site, 1, PackFilter::kDropMarked, window, Log().sink());
    case Task::kKillHead:
      return packArea(site, 1, PackFilter::kDropHeaderLines, window, Log().sink());
    case Task::kRestore:
      restoreAreaFiles(site, 1, Log().sink());
      return AreaResult::kRebuilt;
  }
  return AreaResult::kDamaged;
}

class CrashDuringRebuild : public ::testing::TestWithParam<Task> {};

TEST_P(CrashDuringRebuild, AreaIsWhollyOldOrWhollyNewAfterRecovery) {
  // A few hundred entries with descriptions out of order, so that the new
  // files differ from the old ones in every byte range.
  std::vector<Entry> entries;
  for (int i = 0; i < 300; ++i) {
    if (i % 40 == 0) entries.push_back({"", "header " + std::to_string(i)});
    entries.push_back({"F" + std::to_string((i * 7919) % 1000) + ".ZIP", "text of " + std::to_string(i),
                       static_cast<std::uint8_t>(i % 5 == 0)});
  }
  // Unique names so that texts() maps each to its own description.
  std::map<std::string, int> seen;
  for (auto& e : entries)
    if (!e.name.empty() && seen[e.name]++) e.name = "D" + std::to_string(seen.size()) + e.name.substr(1, 6);

  // RESTORE puts back backups made of another generation of the area.
  testing::AreaFiles backups;
  {
    AreaFixture other;
    other.writeArea(1, entries, true);
    radata::DescriptionWindow window(other.files());
    ASSERT_EQ(packArea(other.site(), 1, PackFilter::kDropHeaderLines, window, Log().sink()),
              AreaResult::kRebuilt);
    backups = other.snapshot(1);
  }
  auto prepare = [&](AreaFixture& board) {
    board.writeArea(1, entries, true);
    if (GetParam() != Task::kRestore) return;
    board.writeFile(board.site().fileName(FdbFile::kHeader, 1, ".BAK"), backups.header);
    board.writeFile(board.site().fileName(FdbFile::kIndex, 1, ".BAK"), backups.index);
    board.writeFile(board.site().fileName(FdbFile::kText, 1, ".BAK"), backups.text);
  };
  testing::AreaFiles oldFiles, newFiles;
  {
    AreaFixture clean;
    prepare(clean);
    oldFiles = clean.snapshot(1);
    ASSERT_EQ(runTask(GetParam(), clean.site()), AreaResult::kRebuilt);
    newFiles = clean.snapshot(1);
  }
  ASSERT_NE(oldFiles, newFiles);

  int crashes = 0, rolledForward = 0;
  std::optional<AreaFixture> board;
  (void)platform::sweepCrashPoints(
      [&]() -> platform::FileSystem& {
        board.emplace();
        prepare(*board);
        return board->files();
      },
      {.run =
           [&](platform::FileSystem& crashing) {
             radata::FileDatabaseSite site{crashing, board->site().fileBasePath, board->site().filesRaPath,
                                           board->site().validAreaListPath};
             EXPECT_EQ(runTask(GetParam(), site), AreaResult::kRebuilt);
           },
       .check =
           [&](std::uint64_t crashAt) {
             if (crashAt == 0) {
               EXPECT_EQ(board->snapshot(1), newFiles);
               return;
             }
             ++crashes;
             Log log;
             const auto handled =
                 radata::recoverInterruptedRebuilds(board->files(), board->site().fileBasePath, log.sink());
             const auto after = board->snapshot(1);
             EXPECT_TRUE(after == oldFiles || after == newFiles)
                 << "mixed generations after a crash at operation " << crashAt;
             if (after == newFiles && handled) ++rolledForward;
             EXPECT_EQ(handled, log.lines.size());
             EXPECT_FALSE(board->exists(radata::rebuildJournalName(board->site().fileBasePath, 1)));
             expectConsistent(*board, 1, texts(entries));
           },
       .crashedWrite = platform::CrashedWrite::kFirstHalfWritten});
  EXPECT_GT(crashes, 10);
  EXPECT_GT(rolledForward, 0);  // some crashes fell inside the switch itself
}

INSTANTIATE_TEST_SUITE_P(EveryRebuildTask, CrashDuringRebuild,
                         ::testing::Values(Task::kAbc, Task::kPack, Task::kKillHead, Task::kRestore));

}  // namespace
}  // namespace korva::filedb
