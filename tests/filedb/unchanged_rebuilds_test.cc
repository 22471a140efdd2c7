// Rebuilds of areas that are already as the rebuild makes them write nothing,
// and areas that differ only late in their files come out exactly as a full
// rebuild makes them.  PACK and KILLHEAD, which pass records through as
// bytes, write the same bytes as the rebuild that decodes and encodes every
// record, on generated areas and on damaged ones.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "korva/filedb/area_rebuilds.h"
#include "korva/radata/area_hold.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/description_window.h"
#include "korva/radata/file_header_record.h"
#include "platform/fault_injecting_file_system.h"
#include "support/board.h"
#include "support/file_bytes.h"

namespace korva::filedb {
namespace {

using radata::FdbFile;
using testing::AreaFixture;
using testing::Entry;

// Lays out small areas on disk, runs the ABC, PACK and KILLHEAD rebuilds on them and compares the
// resulting files byte for byte. For areas that need no change, a counting file system shows that
// nothing was written. For PACK and KILLHEAD on other areas, the expected bytes come from a
// reference rebuild that is driven by hand on a separate board from the same starting files.
// Damaged areas are made by editing the header, index and text as strings, so that both rebuilds
// start from identical input.
const auto kQuiet = [](std::string_view) {};

// Gives 120 files, F1000.ZIP to F1119.ZIP, already in name order because every number has four
// digits. Header lines, which are entries with an empty name, come before files 0, 30, 60 and 90
// and make 124 entries. Marking takes every seventh file from number 3 on, 17 in all.
std::vector<Entry> entries(bool withHeaderLines, bool withMarked) {
  std::vector<Entry> out;
  for (int i = 0; i < 120; ++i) {
    if (withHeaderLines && i % 30 == 0) out.push_back({"", "=== part " + std::to_string(i) + " ==="});
    const std::uint8_t marked = withMarked && i % 7 == 3 ? 1 : 0;
    out.push_back({"F" + std::to_string(1000 + i) + ".ZIP",
                   "text " + std::to_string(i),
                   marked,
                   0,
                   0,
                   {"word" + std::to_string(i % 4)}});
  }
  return out;
}

// Each call makes its own window over the site's file system, so no description text is carried
// from one pack to the next.
AreaResult pack(const radata::FileDatabaseSite& site, PackFilter filter) {
  radata::DescriptionWindow window(site.files);
  return packArea(site, 1, filter, window, kQuiet);
}

// The task takes a site instead of the fixture, so that the test can pass one whose file system
// counts operations.
struct UnchangedCase {
  const char* name;
  std::function<void(AreaFixture&)> prepare;  // leaves area 1 as the task makes it
  std::function<AreaResult(const radata::FileDatabaseSite&)> task;
};

TEST(UnchangedArea, RebuildOfAnAreaAlreadyAsItMakesItWritesNothing) {
  const std::vector<UnchangedCase> cases = {
      {"ABC after ABC",
       [](AreaFixture& b) {
         // The last argument lays the descriptions back to front, so the first ABC has real work
         // to do and the second finds its result.
         b.writeArea(1, entries(true, true), true);
         ASSERT_EQ(alphabetizeArea(b.site(), 1, kQuiet), AreaResult::kRebuilt);
       },
       [](const radata::FileDatabaseSite& site) { return alphabetizeArea(site, 1, kQuiet); }},
      {"PACK after PACK",
       [](AreaFixture& b) {
         // The first PACK drops the 17 marked entries and leaves 107 of 124, so the second has
         // nothing to drop. KILLHEAD below needs no such first run: it keeps marked entries, and
         // its area has no header lines.
         b.writeArea(1, entries(true, true), true);
         ASSERT_EQ(pack(b.site(), PackFilter::kDropMarked), AreaResult::kRebuilt);
       },
       [](const radata::FileDatabaseSite& site) { return pack(site, PackFilter::kDropMarked); }},
      {"KILLHEAD on a compact area without header lines",
       [](AreaFixture& b) { b.writeArea(1, entries(false, true)); },
       [](const radata::FileDatabaseSite& site) { return pack(site, PackFilter::kDropHeaderLines); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AreaFixture board;
    c.prepare(board);
    const auto before = board.snapshot(1);
    // Wrapped only after the preparation, whose own writes would otherwise be counted.
    platform::FaultInjectingFileSystem counted(board.files());
    // The same paths as the fixture's site, with only the file system exchanged.
    const radata::FileDatabaseSite site{counted, board.site().fileBasePath, board.site().filesRaPath,
                                        board.site().validAreaListPath};
    // The result is kRebuilt even when nothing had to be written, so it cannot tell the two apart;
    // the counters below do.
    EXPECT_EQ(c.task(site), AreaResult::kRebuilt);
    // The live files are opened for reading and writing (deny-none), as
    // always; nothing is created, written, flushed, renamed or removed.
    using platform::Operation;
    for (Operation op : {Operation::kCreate, Operation::kWrite, Operation::kTruncate, Operation::kFlush,
                         Operation::kRename, Operation::kRemove, Operation::kSyncDirectory})
      EXPECT_EQ(counted.count(op), 0u) << platform::operationName(op);
    EXPECT_EQ(board.snapshot(1), before);
  }
}

// The full rebuild PACK and KILLHEAD make: every kept record with its
// description copied into new files.
testing::AreaFiles fullRebuild(const testing::AreaFiles& files, PackFilter filter) {
  AreaFixture board;
  // Sets up area 1 first; its three live files are then replaced by the given bytes.
  board.writeArea(1, {});
  board.writeFile(board.site().liveName(FdbFile::kHeader, 1), files.header);
  board.writeFile(board.site().liveName(FdbFile::kIndex, 1), files.index);
  board.writeFile(board.site().liveName(FdbFile::kText, 1), files.text);
  radata::DescriptionWindow window(board.files());
  const std::string textPath = board.site().liveName(FdbFile::kText, 1);
  EXPECT_TRUE(window.load(textPath, 0));
  {
    auto header =
        std::move(board.files().open(board.site().liveName(FdbFile::kHeader, 1))).orThrow("test:step");
    auto hold = radata::AreaHold::take(board.files(), board.site().fileBasePath, 1);
    EXPECT_TRUE(hold.has_value());
    radata::AreaRebuild rebuild(board.files(), board.site().fileBasePath, 1,
                                radata::AreaRebuild::Descriptions::kRewritten, radata::IndexRule::kByName,
                                *hold);
    // Has to make the same choice as the filter it stands for: PACK drops entries with attribute
    // bit 1 set, KILLHEAD drops entries without a name and keeps marked ones.
    const auto keep = [filter](const radata::FileHeaderRecord& r) {
      return filter == PackFilter::kDropMarked ? (r.attributes & 1) == 0 : !r.name.empty();
    };
    EXPECT_TRUE(copyRecordsWithDescriptions(*header, window, rebuild, "PACK", 1, textPath, keep, kQuiet));
    // The live header file is closed before the commit puts the new files in place.
    header.reset();
    rebuild.commit();
  }
  return board.snapshot(1);
}

struct LateDifference {
  const char* name;
  PackFilter filter;
  std::function<void(AreaFixture&)> change;  // on a compact area in order
};

TEST(UnchangedArea, AreaThatDiffersOnlyLateComesOutAsAFullRebuildMakesIt) {
  const std::vector<LateDifference> cases = {
      {"the last record marked", PackFilter::kDropMarked,
       [](AreaFixture& b) {
         // Only F1119.ZIP, the last of 124 records, is to be dropped, so everything before it
         // already agrees with the result.
         auto e = entries(true, false);
         e.back().attributes = 1;
         b.writeArea(1, e);
       }},
      {"a header line in the middle", PackFilter::kDropHeaderLines,
       [](AreaFixture& b) {
         auto e = entries(false, true);
         // Becomes record 60, right before F1060.ZIP. KILLHEAD must drop this one entry and keep
         // the marked ones around it.
         e.insert(e.begin() + 60, {"", "in the middle"});
         b.writeArea(1, e);
       }},
      {"the last index record damaged", PackFilter::kDropMarked,
       [](AreaFixture& b) {
         b.writeArea(1, entries(true, false));
         auto index = b.readFile(b.site().liveName(FdbFile::kIndex, 1));
         // Index records are 41 bytes long, so this is byte 31 of the last one. Exclusive or with
         // a value other than zero changes the byte whatever it held.
         index[index.size() - 10] ^= 0x5A;
         b.writeFile(b.site().liveName(FdbFile::kIndex, 1), index);
       }},
      {"an index record too many", PackFilter::kDropMarked,
       [](AreaFixture& b) {
         b.writeArea(1, entries(true, false));
         auto index = b.readFile(b.site().liveName(FdbFile::kIndex, 1));
         // Repeats the first record at the end: all earlier index records are still right, and
         // only the length of the file gives the difference away.
         b.writeFile(b.site().liveName(FdbFile::kIndex, 1), index + index.substr(0, 41));
       }},
      {"text no record points at behind the last description", PackFilter::kDropMarked,
       [](AreaFixture& b) {
         b.writeArea(1, entries(true, false));
         const auto text = b.readFile(b.site().liveName(FdbFile::kText, 1));
         // Every record still finds its description; a full rebuild copies only text that records
         // point at, so the tail disappears.
         b.writeFile(b.site().liveName(FdbFile::kText, 1), text + "orphan text");
       }},
      {"the last description without its zero byte", PackFilter::kDropMarked,
       [](AreaFixture& b) {
         b.writeArea(1, entries(true, false));
         const auto text = b.readFile(b.site().liveName(FdbFile::kText, 1));
         b.writeFile(b.site().liveName(FdbFile::kText, 1), text.substr(0, text.size() - 1));
       }},
      {"descriptions back to front", PackFilter::kDropMarked,
       [](AreaFixture& b) { b.writeArea(1, entries(true, false), true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AreaFixture board;
    c.change(board);
    const auto before = board.snapshot(1);
    // Built on another board from the snapshot, so the area under test is still untouched when it
    // is packed.
    const auto expected = fullRebuild(before, c.filter);
    // If the full rebuild changed nothing, a pack that did nothing would pass as well.
    ASSERT_NE(expected, before);
    EXPECT_EQ(pack(board.site(), c.filter), AreaResult::kRebuilt);
    EXPECT_EQ(board.snapshot(1), expected);
  }
}

// The header records of an area's header file, and back.
std::vector<radata::FileHeaderRecord> recordsOf(const std::string& header) {
  std::vector<radata::FileHeaderRecord> out;
  // Steps by whole records; a shorter rest at the end of the file is ignored.
  for (std::size_t at = 0; at + radata::FileHeaderRecord::kSize <= header.size();
       at += radata::FileHeaderRecord::kSize) {
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t*>(header.data()) + at, radata::FileHeaderRecord::kSize);
    out.push_back(*radata::FileHeaderRecord::decode(bytes));
  }
  return out;
}

std::string headerFileOf(const std::vector<radata::FileHeaderRecord>& records) {
  std::string out;
  for (const auto& r : records) {
    const auto bytes = r.encode();
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return out;
}

// Works on the file contents in memory, before they are given to either rebuild.
struct Damage {
  const char* name;
  std::function<void(testing::AreaFiles&)> apply;
};

TEST(PassedThrough, PackAndKillHeadWriteTheBytesOfTheRebuildThatDecodesEveryRecord) {
  auto plan = test::Board::smallPlan();
  plan.areas = 1;
  plan.filesPerArea = 600;
  plan.headerLines = 3;
  plan.markedPercent = 12;
  plan.multiLinePercent = 30;
  plan.createFiles = false;
  const test::Board board(plan);
  const testing::AreaFiles generated{test::readFileText(board.fdbFile("HDR", 1)),
                                     test::readFileText(board.fdbFile("IDX", 1)),
                                     test::readFileText(board.fdbFile("TXT", 1))};
  // More than 600 records means that header lines were generated besides the 600 files, so
  // KILLHEAD has something to drop.
  ASSERT_GT(generated.header.size(), 600 * radata::FileHeaderRecord::kSize);

  const std::vector<Damage> damages = {
      {"as generated", [](testing::AreaFiles&) {}},
      {"bytes behind every counted string's length and in the reserved bytes",
       [](testing::AreaFiles& f) {
         auto records = recordsOf(f.header);
         for (std::size_t i = 0; i < records.size(); ++i) {
           auto& r = records[i];
           const std::string name = r.name.text();
           // A longer text is assigned before the real one, so its tail stays in the field behind
           // the new length. Reading the name gives the same text as before, but the raw bytes
           // differ.
           r.name.assign("NOISE" + std::to_string(i) + ".BIN");
           r.name.assign(name);
           const std::string uploader = r.uploader.text();
           r.uploader.assign(std::string(35, static_cast<char>('a' + i % 26)));
           r.uploader.assign(uploader);
           r.keywords[4].assign("LEFTOVERBYTES");
           // Records 0, 3, 6 and so on get a two-letter keyword, the others an empty one, each
           // with the rest of the 13 letters still behind it.
           r.keywords[4].assign(i % 3 ? "" : "kw");
           for (std::size_t k = 0; k < radata::FileHeaderRecord::kReservedSize; ++k)
             r.raw[radata::FileHeaderRecord::kReservedAt + k] = static_cast<std::uint8_t>(i * 7 + k);
         }
         f.header = headerFileOf(records);
       }},
      {"descriptions shared, out of order, past the end and running on without a zero byte",
       [](testing::AreaFiles& f) {
         auto records = recordsOf(f.header);
         const auto n = records.size();
         const auto textSize = static_cast<std::uint32_t>(f.text.size());
         // The run is three windows long, so a description that starts at its beginning reaches
         // the window's end without meeting a zero byte.
         f.text += std::string(3 * radata::DescriptionWindow::kSize, 'x');  // no zero byte
         for (std::size_t i = 0; i < n; ++i) {
           auto& r = records[i];
           // Takes the offset from the mirrored position, record 0 from the last one, which puts
           // the descriptions out of order. The next line makes neighbours share one, such as
           // records 4 and 5.
           if (i % 2 == 0) r.descriptionOffset = records[n - 1 - i].descriptionOffset;
           if (i % 5 == 0 && i > 0) r.descriptionOffset = records[i - 1].descriptionOffset;
         }
         // These offsets are set after the loop, which could otherwise overwrite them. Two
         // neighbours share the endless run.
         records[n / 3].descriptionOffset = textSize;  // into the run without a zero byte
         records[n / 3 + 1].descriptionOffset = textSize;
         // The text now ends three windows after textSize, so this offset lies a full window
         // beyond the end.
         records[n / 2].descriptionOffset = textSize + 4 * radata::DescriptionWindow::kSize;  // past the end
         f.header = headerFileOf(records);
       }},
      {"the index of another area",
       [](testing::AreaFiles& f) { f.index = f.index.substr(41) + f.index.substr(0, 41); }},
  };
  for (const auto& damage : damages) {
    for (const PackFilter filter : {PackFilter::kDropMarked, PackFilter::kDropHeaderLines}) {
      SCOPED_TRACE(std::string(damage.name) + (filter == PackFilter::kDropMarked ? ", PACK" : ", KILLHEAD"));
      // A fresh copy for each filter, because the damage is applied in place and must not add up.
      testing::AreaFiles files = generated;
      damage.apply(files);
      AreaFixture area;
      area.writeArea(1, {});
      area.writeFile(area.site().liveName(FdbFile::kHeader, 1), files.header);
      area.writeFile(area.site().liveName(FdbFile::kIndex, 1), files.index);
      area.writeFile(area.site().liveName(FdbFile::kText, 1), files.text);
      const auto expected = fullRebuild(files, filter);
      ASSERT_EQ(pack(area.site(), filter), AreaResult::kRebuilt);
      EXPECT_EQ(area.snapshot(1), expected);
    }
  }
}

TEST(UnchangedArea, AbcRewritesAnAreaInOrderWhoseIndexIsNotTheOneItWrites) {
  AreaFixture board;
  // The records are in order already, so only the index can give ABC a reason to write.
  board.writeArea(1, entries(false, false));  // in order, index by name
  auto index = board.readFile(board.site().liveName(FdbFile::kIndex, 1));
  index[index.size() - 10] ^= 0x5A;
  board.writeFile(board.site().liveName(FdbFile::kIndex, 1), index);
  const auto before = board.snapshot(1);
  ASSERT_EQ(alphabetizeArea(board.site(), 1, kQuiet), AreaResult::kRebuilt);
  const auto after = board.snapshot(1);
  EXPECT_EQ(after.header, before.header);
  // A difference alone would not show that the new index is right; the loop below compares each
  // record with the one made from its header under kAlways, the rule ABC writes by.
  EXPECT_NE(after.index, before.index);
  const auto indexes = board.indexes(1);
  const auto headers = board.headers(1);
  ASSERT_EQ(indexes.size(), headers.size());
  for (std::size_t i = 0; i < headers.size(); ++i)
    EXPECT_EQ(indexes[i], radata::makeIndexRecord(headers[i], radata::IndexRule::kAlways));
}

}  // namespace
}  // namespace korva::filedb
