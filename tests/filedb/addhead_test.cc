// ADDHEAD on areas on disk: the new block at the top, the old leading block
// gone, every other record in place, statistics of the listable entries,
// the area left alone when it is in use or the template is missing, and a
// rebuild that a crash leaves wholly old or wholly new.
#include "korva/filedb/addhead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "filedb/area_fixture.h"
#include "korva/radata/area_rebuild.h"
#include "platform/fault_injecting_file_system.h"
#include "support/board_run.h"
#include "support/file_bytes.h"

namespace korva::filedb {
namespace {

using testing::AreaFixture;
using testing::Entry;

// Rebuilds file areas on disk with a header block made from a template and compares records,
// texts, index and log with the expected listing. The fixture writes an area and the template, the
// rebuild runs through addHeadersToArea, and the files are read back afterwards. Two helpers build
// both sides of a comparison: framed gives the template line, framedResult the stored text. Later
// tests break the rebuild off at many points, compare it with golden files and run the whole task
// on a generated board.
const std::string kBar = "\xBA";
const std::string kTemplatePath = "C:\\RA\\KORVA\\KORVA.HDR";

// " ║" + text with the closing ║ at column 75, and what ADDHEAD stores for
// such a line once its macros gave `value`: the text re-centred between the
// borders, one blank in front.
std::string framed(const std::string& text) {
  // The text starts at index 2 and the line is padded, or cut, to 74 characters before the closing
  // border lands at index 74. Text beyond 72 characters would be lost here.
  std::string line = " " + kBar + text;
  line.resize(74, ' ');
  return line + kBar;
}
std::string framedResult(const std::string& value) {
  // For "0/0/0" this is (75 - 5) / 2 = 35 blanks, so the text fills indexes 35 to 39. The value
  // must not exceed 75 characters, since the subtraction is unsigned and would wrap.
  std::string line = std::string((75 - value.size()) / 2, ' ') + value;
  line.resize(75, ' ');
  // Borders go in last, overwriting blanks of the padding, so the centring counts the full 75
  // columns and not the space between the borders.
  line[1] = kBar[0];
  line[74] = kBar[0];
  return line;
}

struct Logged {
  std::vector<std::string> lines;
  // The sink holds a pointer to this object, which therefore has to outlive it and must not be
  // moved while it is in use. Each line is copied, so the caller's view may end after the call.
  LogSink sink() {
    return [this](std::string_view l) { lines.emplace_back(l); };
  }
};

class AddHeadTest : public ::testing::Test {
 protected:
  // Another file system can be passed in to run the same area through it; without one the
  // fixture's own is used. The area record is always loaded through the fixture.
  AddHeadResult run(unsigned n, platform::FileSystem* files = nullptr) {
    const auto area = radata::loadFileArea(fixture.site(), n);
    EXPECT_TRUE(area.has_value());
    // The clock is fixed at ten past midnight, which the time macro must show as 12:10am and not
    // as 0:10.
    HeaderTemplateSource source{kTemplatePath, "Sam Sysop", "Night Owl",
                                DateTime{1996, 6, 15, 0, 10, 0, 0, 6}};
    radata::FileDatabaseSite site{files ? *files : fixture.files(), fixture.site().fileBasePath,
                                  fixture.site().filesRaPath, fixture.site().validAreaListPath};
    radata::DescriptionWindow window(site.files);
    return addHeadersToArea(site, n, *area, source, window, log.sink());
  }

  // Lines end in CR LF, and an empty list writes an empty file, which is not the same as a missing
  // template.
  void writeTemplate(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    fixture.writeFile(kTemplatePath, text);
  }

  // Texts are fetched through the offset in each header record, so a wrong offset shows up as a
  // wrong text.
  std::vector<std::string> descriptions(unsigned n) {
    std::vector<std::string> out;
    for (const auto& r : fixture.headers(n)) out.push_back(fixture.descriptionAt(n, r.descriptionOffset));
    return out;
  }

  AreaFixture fixture;
  Logged log;
};

// Covers the cases that matter: two leading lines to be replaced, header lines further down that
// must stay, and entries whose attributes keep them out of the statistics. Each excluded entry has
// 100 downloads, so counting one by mistake would change the total of 7 visibly.
std::vector<Entry> mixedListing() {
  return {
      {"", "Old heading 1"},
      {"", "Old heading 2"},
      {"A.ZIP", "Desc A", 0, 7},
      {"", "Middle"},
      {"B.ZIP", "Desc B", 0x01, 100},  // marked for deletion
      {"C.ZIP", "Desc C", 0x20, 100},  // offline
      {"D.ZIP", "Desc D", 0x02, 100},  // not listable
      {"E.ZIP", "Desc E", 0x08, 100},  // not listable
      {"", "Trailer"},
  };
}

TEST_F(AddHeadTest, PutsTheExpandedBlockOnTopAndKeepsEveryOtherRecordInPlace) {
  fixture.writeArea(1, mixedListing());
  // Taken before the run, because the rebuild replaces these records.
  const auto before = fixture.headers(1);
  // Four kinds of line: framed ones are re-centred, one of blanks shrinks to a single blank, and
  // the plain one loses its outer blanks and gets one in front.
  writeTemplate(
      {framed("%NUM files, %BYTES bytes, %DLS D/Ls"), "     ", "   Plain line  ", framed("%12TIME")});
  ASSERT_EQ(run(1), AddHeadResult::kRebuilt);

  // Only A counts: size 1002 (entry 2 of the listing), 7 downloads.
  EXPECT_EQ(descriptions(1),
            (std::vector<std::string>{framedResult("1 files, 1002 bytes, 7 D/Ls"), " ", " Plain line",
                                      framedResult("12:10am"), "", "Desc A", "Middle", "Desc B", "Desc C",
                                      "Desc D", "Desc E", "Trailer"}));
  const auto after = fixture.headers(1);
  // 9 old records less the 2 leading lines, plus 4 template lines and the blank line: 12.
  ASSERT_EQ(after.size(), 12u);
  for (std::size_t i = 0; i < 5; ++i) {
    radata::FileHeaderRecord blank;
    blank.descriptionOffset = after[i].descriptionOffset;
    // Apart from the offset a new header line equals a default record, so nothing of the replaced
    // records may shine through.
    EXPECT_EQ(after[i].encode(), blank.encode()) << "new header line " << i;
  }
  // The kept records are the old ones byte for byte, apart from the offset.
  for (std::size_t i = 2; i < before.size(); ++i) {
    auto old = before[i];
    // Two records went and five came, so each kept one moves down by 3: A.ZIP goes from 2 to 5.
    auto now = after[i + 3];
    // Offsets have to differ, as the texts in front changed length; both are cleared so the
    // comparison covers all other bytes.
    old.descriptionOffset = now.descriptionOffset = 0;
    EXPECT_EQ(now.encode(), old.encode()) << "record " << i;
  }
  // The index follows the header file.
  const auto index = fixture.indexes(1);
  ASSERT_EQ(index.size(), after.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(index[i].name.text(), after[i].name.text());
    EXPECT_EQ(index[i].descriptionOffset, after[i].descriptionOffset);
  }
  // A rebuild that succeeds logs nothing for the area; the sink is for trouble.
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(AddHeadTest, RunningTwiceGivesTheSameListingAsRunningOnce) {
  fixture.writeArea(1, mixedListing());
  writeTemplate({framed("%AREA# %AREA"), "Second"});
  ASSERT_EQ(run(1), AddHeadResult::kRebuilt);
  const auto once = fixture.snapshot(1);
  // The second run meets its own block, blank line included, as the leading header lines and
  // replaces it. If it kept any of them, the listing would grow with every run.
  ASSERT_EQ(run(1), AddHeadResult::kRebuilt);
  EXPECT_EQ(fixture.snapshot(1), once);
  // Shows that %AREA# is taken as a macro of its own: read as %AREA and a "#", it would give "Area
  // 1#".
  EXPECT_EQ(descriptions(1).front(), framedResult("1 Area 1"));
}

TEST_F(AddHeadTest, AnEmptyTemplateLeavesJustTheBlankLineOnTop) {
  fixture.writeArea(1, mixedListing());
  writeTemplate({});
  ASSERT_EQ(run(1), AddHeadResult::kRebuilt);
  const auto texts = descriptions(1);
  // 9 records less the 2 leading lines plus the blank line: 8.
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0], "");
  EXPECT_EQ(texts[1], "Desc A");
}

TEST_F(AddHeadTest, AnAreaWithoutFileEntriesHasAllItsHeaderLinesReplaced) {
  fixture.writeArea(2, {{"", "one"}, {"", "two"}, {"", "three"}});
  writeTemplate({framed("%NUM/%BYTES/%DLS")});
  ASSERT_EQ(run(2), AddHeadResult::kRebuilt);
  // With no file entry to stop at, the leading block is the whole area, and nothing is left after
  // the new lines.
  EXPECT_EQ(descriptions(2), (std::vector<std::string>{framedResult("0/0/0"), ""}));
}

TEST_F(AddHeadTest, ByteTotalsBeyondThirtyTwoBitsAreShownWhole) {
  fixture.writeArea(1, {{"BIG1.ISO", "x"}, {"BIG2.ISO", "y"}});
  auto records = fixture.headers(1);
  std::string bytes;
  for (auto& r : records) {
    // Fits in 32 bits, where the limit is 4,294,967,295, but the sum of the two does not:
    // 8,000,000,000 needs a wider total.
    r.size = 4000000000u;
    const auto b = r.encode();
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  // The header file is written over directly with the changed records.
  fixture.writeFile(fixture.site().liveName(radata::FdbFile::kHeader, 1), bytes);
  writeTemplate({framed("%BYTES")});
  ASSERT_EQ(run(1), AddHeadResult::kRebuilt);
  EXPECT_EQ(descriptions(1).front(), framedResult("8000000000"));
}

TEST_F(AddHeadTest, AMissingTemplateLeavesTheAreaAsItWas) {
  fixture.writeArea(1, mixedListing());
  const auto before = fixture.snapshot(1);
  // No template was written in this test, so the failure comes from the missing file alone.
  ASSERT_EQ(run(1), AddHeadResult::kNoTemplate);
  EXPECT_EQ(fixture.snapshot(1), before);
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"(ADDHEAD) ! Error opening header file - " + kTemplatePath}));
  // Nothing half built may stay behind when the rebuild gives up.
  EXPECT_FALSE(fixture.exists("C:\\RA\\FDB\\HDR\\FDB1.TMP"));
}

TEST_F(AddHeadTest, AnAreaInUseIsSkippedUnchanged) {
  fixture.writeArea(1, mixedListing());
  writeTemplate({"Heading"});
  const auto before = fixture.snapshot(1);
  // Even a reader that denies nothing to others counts as use. The handle has to stay open until
  // run returns, which it does by living to the end of the test.
  auto node = fixture.files().open(fixture.site().liveName(radata::FdbFile::kText, 1),
                                   {platform::Access::kRead, platform::Share::kDenyNone});
  ASSERT_TRUE(node.ok());
  ASSERT_EQ(run(1), AddHeadResult::kInUse);
  EXPECT_EQ(fixture.snapshot(1), before);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"(ADDHEAD) Area #1 is in use, skipping"}));
}

TEST_F(AddHeadTest, ACrashAnywhereLeavesTheAreaWhollyOldOrWhollyNew) {
  std::vector<Entry> entries;
  // 60 files and a heading before numbers 0, 20 and 40 make 63 records; only the first heading is
  // in the leading block.
  for (int i = 0; i < 60; ++i) {
    if (i % 20 == 0) entries.push_back({"", "heading " + std::to_string(i)});
    entries.push_back({"F" + std::to_string(i) + ".ZIP", "text " + std::to_string(i)});
  }
  // The two permitted states, taken from a rebuild on a separate board that runs without a crash.
  testing::AreaFiles oldFiles, newFiles;
  {
    AreaFixture clean;
    clean.writeArea(1, entries);
    clean.writeFile(kTemplatePath, framed("%AREA") + "\r\nsecond line\r\n");
    oldFiles = clean.snapshot(1);
    const auto area = radata::loadFileArea(clean.site(), 1);
    radata::DescriptionWindow window(clean.files());
    // An empty date is enough here because the template has no time macro, and so every run gives
    // the same bytes.
    ASSERT_EQ(addHeadersToArea(clean.site(), 1, *area, {kTemplatePath, "S", "B", {}}, window, log.sink()),
              AddHeadResult::kRebuilt);
    newFiles = clean.snapshot(1);
  }
  int crashes = 0;
  std::optional<AreaFixture> board;
  std::optional<radata::FileAreaRecord> area;
  (void)platform::sweepCrashPoints(
      [&]() -> platform::FileSystem& {
        // Each round starts from a new board, since the round before may have left its files in
        // any state. The area record is reloaded to match.
        board.emplace();
        board->writeArea(1, entries);
        board->writeFile(kTemplatePath, framed("%AREA") + "\r\nsecond line\r\n");
        area = radata::loadFileArea(board->site(), 1);
        return board->files();
      },
      {.run =
           [&](platform::FileSystem& crashing) {
             radata::FileDatabaseSite site{crashing, board->site().fileBasePath, board->site().filesRaPath,
                                           board->site().validAreaListPath};
             // The window has to read through the crashing file system as well, or its accesses
             // would bypass the sweep.
             radata::DescriptionWindow window(crashing);
             EXPECT_EQ(addHeadersToArea(site, 1, *area, {kTemplatePath, "S", "B", {}}, window, log.sink()),
                       AddHeadResult::kRebuilt);
           },
       .check =
           [&](const platform::CrashPoint& crashAt) {
             // Zero stands for the round without a crash, which must give the new state and needs
             // no recovery.
             if (crashAt == 0) {
               EXPECT_EQ(board->snapshot(1), newFiles);
               return;
             }
             ++crashes;
             (void)radata::recoverInterruptedRebuilds(board->files(), board->site().fileBasePath,
                                                      [](std::string_view) {});
             // Read after the recovery, which works on the ordinary file system as a restarted
             // program would. Either generation will do, but all files have to belong to the same
             // one.
             const auto after = board->snapshot(1);
             EXPECT_TRUE(after == oldFiles || after == newFiles)
                 << "mixed generations after " << crashAt.describe();
           },
       .crashedWrite = platform::CrashedWrite::kFirstHalfWritten});
  // Keeps the test from passing emptily if the sweep found hardly any point to crash at.
  EXPECT_GT(crashes, 5);
}

// The golden template and description file of tests/bulletins/golden,
// written from the layout rules of the header lines.
std::string goldenFile(const std::string& name) {
  return test::readFileText(std::filesystem::path(KORVA_SOURCE_DIR) / "tests/bulletins/golden" / name);
}

TEST_F(AddHeadTest, TheHeaderBlockMatchesTheGoldenDescriptionFile) {
  fixture.writeArea(1, {{"", "Old heading"},
                        {"A.ZIP", "Desc A", 0, 7},
                        {"B.ZIP", "Desc B", 0, 5},
                        {"C.ZIP", "Desc C", 0x01, 100},
                        {"", "Trailer"}});
  // Two listable files of 3,000,000,000 bytes each: 6,000,000,000 in all.
  auto records = fixture.headers(1);
  std::string bytes;
  for (auto& r : records) {
    // Each size fits in 32 bits but their sum does not, so the golden text also checks the wide
    // total.
    if (r.name.text() == "A.ZIP" || r.name.text() == "B.ZIP") r.size = 3000000000u;
    const auto b = r.encode();
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  fixture.writeFile(fixture.site().liveName(radata::FdbFile::kHeader, 1), bytes);
  fixture.writeFile(kTemplatePath, goldenFile("ADDHEAD.HDR"));

  const auto area = radata::loadFileArea(fixture.site(), 1);
  ASSERT_TRUE(area.has_value());
  HeaderTemplateSource source{kTemplatePath, "Sam Sysop", "Night Owl",
                              DateTime{1996, 6, 15, 12, 30, 0, 0, 6}};
  radata::DescriptionWindow window(fixture.files());
  ASSERT_EQ(addHeadersToArea(fixture.site(), 1, *area, source, window, log.sink()), AddHeadResult::kRebuilt);

  const std::string text = fixture.readFile(fixture.site().liveName(radata::FdbFile::kText, 1));
  EXPECT_EQ(text, goldenFile("ADDHEAD.TXT"));
  // Nine template lines and the blank line, then the records from the first
  // file entry on, each pointing at its own text.
  const auto after = fixture.headers(1);
  // 9 template lines and the blank line, then A, B, C and the trailer: 14. The old heading is
  // gone.
  ASSERT_EQ(after.size(), 14u);
  std::uint32_t offset = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].descriptionOffset, offset) << "record " << i;
    // Records 0 to 9 are the new block, 10 to 12 the files and 13 the trailer, itself a header
    // line.
    EXPECT_EQ(after[i].isHeaderLine(), i < 10 || i == 13) << "record " << i;
    // Texts are stored one after the other, each ended by a zero byte, so the next one starts at
    // the length plus 1.
    offset += static_cast<std::uint32_t>(std::strlen(text.c_str() + offset)) + 1;
  }
  // The last text ends exactly at the end of the file: no gaps and no leftovers from the old
  // texts.
  EXPECT_EQ(offset, text.size());
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(AddHeadTest, StoredHeaderTextsStopAtTwoHundredFiftyFiveCharacters) {
  fixture.writeArea(1, {{"A.ZIP", "Desc A"}});
  const std::string full(255, 'y');
  // 1 + 1 + 5 + 247 + 1 = 255. The macro of 5 characters becomes "Area 1" with 6, so the expanded
  // line passes the limit although the template line does not.
  const std::string framedLong = " " + kBar + "%AREA" + std::string(247, '=') + kBar;  // 255 characters
  writeTemplate({full, framedLong, full + "zzz"});
  ASSERT_EQ(run(1), AddHeadResult::kRebuilt);
  const auto texts = descriptions(1);
  ASSERT_EQ(texts.size(), 5u);
  // The blank put in front pushes the last character out.
  EXPECT_EQ(texts[0], " " + std::string(254, 'y'));
  // The template line of 258 characters ends up like the one of 255: what lies beyond the limit is
  // cut off.
  EXPECT_EQ(texts[2], " " + std::string(254, 'y'));
  EXPECT_EQ(texts[1].size(), 255u);
  // A line of 70 characters or more is not centred: the frame character
  // put back at column 2 replaces the second letter of the area's name.
  EXPECT_EQ(texts[1].substr(0, 7), " A" + kBar + "ea 1");
  for (const auto& t : texts) EXPECT_LE(t.size(), 255u);
}

// The task on a generated board.
TEST(AddHeadTask, EverySelectedAreaGetsTheBlockAndTheTaskLogsItsLine) {
  test::BoardRun run;
  test::writeFileText(run.hostPath(run.board.generated().systemPath + "KORVA.HDR"),
                      framed("%AREA#") + "\r\n");
  ASSERT_EQ(run.run({"ADDHEAD"}), 0);
  EXPECT_TRUE(test::anyLineHas(run.korvaLogLines(), "(ADDHEAD) Headers added to file listings"));
  for (unsigned n = 1; n <= run.board.generated().areas.size(); ++n) {
    const auto headers = test::readRecords<radata::FileHeaderRecord>(run.board.fdbFile("HDR", n));
    // At least the template line, the blank line and one file; the checks below index these three.
    ASSERT_GE(headers.size(), 3u);
    EXPECT_TRUE(headers[0].isHeaderLine());
    EXPECT_TRUE(headers[1].isHeaderLine());
    EXPECT_FALSE(headers[2].isHeaderLine()) << "the generated leading lines are gone in area " << n;
    const std::string text = test::readFileText(run.board.fdbFile("TXT", n));
    // A framed line is 75 characters wide, so this takes the stored text without its end mark.
    EXPECT_EQ(text.substr(headers[0].descriptionOffset, 75), framedResult(std::to_string(n)));
  }
}

// The parameter says whether the template is a link to a device (true) or is missing altogether
// (false).
class AddHeadWithoutTemplate : public ::testing::TestWithParam<bool> {};

// Missing, or a link to a device that would never end: the same.
TEST_P(AddHeadWithoutTemplate, EachAreaIsLoggedAndLeftAlone) {
  test::BoardRun run;
  const auto templatePath = run.hostPath(run.board.generated().systemPath + "KORVA.HDR");
  // Has to come first: creating the link fails if the name is taken. Removing a file that is not
  // there is no error.
  std::filesystem::remove(templatePath);
  if (GetParam()) std::filesystem::create_symlink("/dev/zero", templatePath);
  const auto before = test::readFileText(run.board.fdbFile("HDR", 1));
  ASSERT_EQ(run.run({"ADDHEAD"}), 0);
  const auto log = run.korvaLogLines();
  // One line for each area shows that the task goes on to the next area after a failure instead of
  // stopping at the first.
  EXPECT_EQ(test::countLinesWith(log, "(ADDHEAD) ! Error opening header file - C:\\RA\\KORVA\\KORVA.HDR"),
            static_cast<int>(run.board.generated().areas.size()));
  // The closing line is logged even though no area was changed, so it cannot serve as proof of
  // success.
  EXPECT_TRUE(test::anyLineHas(log, "(ADDHEAD) Headers added to file listings"));
  EXPECT_TRUE(test::readFileText(run.board.fdbFile("HDR", 1)) == before);
}

INSTANTIATE_TEST_SUITE_P(MissingOrDevice, AddHeadWithoutTemplate, ::testing::Bool());

}  // namespace
}  // namespace korva::filedb
