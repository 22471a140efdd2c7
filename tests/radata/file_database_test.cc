// Area files, valid areas, the in-use test, the listable test, index records
// and the description window, on areas written to disk.
#include "korva/radata/file_database.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "filedb/area_fixture.h"
#include "korva/radata/crc.h"
#include "korva/radata/description_window.h"

namespace korva::radata {
namespace {

using filedb::testing::AreaFixture;

TEST(FdbFileName, NumbersWithoutLeadingZeros) {
  EXPECT_EQ(fdbFileName("C:\\RA\\FDB\\", FdbFile::kHeader, 7, ".HDR"), "C:\\RA\\FDB\\HDR\\FDB7.HDR");
  EXPECT_EQ(fdbFileName("C:\\RA\\FDB\\", FdbFile::kIndex, 123, ".BAK"), "C:\\RA\\FDB\\IDX\\FDB123.BAK");
  EXPECT_EQ(fdbLiveName("C:\\RA\\FDB\\", FdbFile::kText, 45), "C:\\RA\\FDB\\TXT\\FDB45.TXT");
}

TEST(LoadFileArea, OnlyAreasOnTheValidListAndPathGetsABackslash) {
  AreaFixture board;
  board.writeArea(2, {{"A.ZIP", "a"}});
  board.writeArea(5, {{"B.ZIP", "b"}});
  EXPECT_FALSE(loadFileArea(board.site(), 1));
  EXPECT_FALSE(loadFileArea(board.site(), 3));
  EXPECT_FALSE(loadFileArea(board.site(), 0));
  const auto area = loadFileArea(board.site(), 5);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->areaName.text(), "Area 5");
  EXPECT_EQ(area->filePath.text(), "C:\\FILES\\AREA5\\");
  // A list whose line "15" starts with 1 does not hold area 1.
  board.writeFile(board.site().validAreaListPath, "15\r\n2\r\n");
  EXPECT_FALSE(loadFileArea(board.site(), 1));
  EXPECT_TRUE(loadFileArea(board.site(), 2));
  std::filesystem::remove(board.host(board.site().validAreaListPath));
  EXPECT_FALSE(loadFileArea(board.site(), 2));
}

TEST(LoadFileArea, AllAtOnceGivesTheSameAreas) {
  AreaFixture board;
  for (unsigned n : {1u, 3u, 4u, 9u}) board.writeArea(n, {{"A.ZIP", "a"}});
  board.writeFile(board.site().validAreaListPath, "1\r\n03\r\n4 \r\n9\r\n12\r\n");
  const auto all = loadFileAreas(board.site(), 10);
  ASSERT_EQ(all.size(), 11u);
  for (unsigned n = 1; n <= 10; ++n) {
    const auto one = loadFileArea(board.site(), n);
    ASSERT_EQ(all[n].has_value(), one.has_value()) << n;
    if (one) {
      EXPECT_EQ(*all[n], *one) << n;
    }
  }
  EXPECT_TRUE(all[1] && all[9]);
  EXPECT_FALSE(all[3] || all[4]);  // "03" and "4 " are not the numbers
}

TEST(InUse, DescriptionFileHeldOpenByAnotherProgram) {
  AreaFixture board;
  board.writeArea(1, {{"A.ZIP", "a"}});
  EXPECT_FALSE(isAreaInUse(board.site(), 1));
  {
    auto held = board.files().open(board.site().liveName(FdbFile::kText, 1), kSharedReadWrite);
    ASSERT_TRUE(held.ok());
    EXPECT_TRUE(isAreaInUse(board.site(), 1));
    DescriptionWindow window(board.files());
    EXPECT_FALSE(window.load(board.site().liveName(FdbFile::kText, 1), 0));
  }
  EXPECT_FALSE(isAreaInUse(board.site(), 1));
}

TEST(FileCrc, StandardCrcOfTheWholeFileInBlocks) {
  AreaFixture board;
  board.writeFile("C:\\FILES\\CHECK.TXT", "123456789");
  EXPECT_EQ(fileCrc(board.files(), "C:\\FILES\\CHECK.TXT"), 0xCBF43926u);
  std::string big(100000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  board.writeFile("C:\\FILES\\BIG.BIN", big);  // more than one 32768-byte block
  EXPECT_EQ(fileCrc(board.files(), "C:\\FILES\\BIG.BIN"), 0xF730CAA8u);
  EXPECT_EQ(fileCrc(board.files(), "C:\\FILES\\NONE.BIN"), 0xFFFFFFFFu);
}

TEST(Listable, NameAndNoHidingBits) {
  FileHeaderRecord r;
  EXPECT_FALSE(isListable(r));  // header line
  r.name.assign("A.ZIP");
  EXPECT_TRUE(isListable(r));
  for (std::uint8_t bit : {0x01, 0x02, 0x08, 0x20}) {
    r.attributes = bit;
    EXPECT_FALSE(isListable(r)) << int(bit);
  }
  for (std::uint8_t bit : {0x04, 0x10, 0x40, 0x80}) {
    r.attributes = bit;
    EXPECT_TRUE(isListable(r)) << int(bit);
  }
}

TEST(MakeIndexRecord, ThreeRules) {
  FileHeaderRecord entry;
  entry.name.assign("A.ZIP");
  entry.uploadDate = 0x12345678;
  entry.descriptionOffset = 99;
  entry.keywords[0].assign("abc");
  const auto byName = makeIndexRecord(entry, IndexRule::kByName);
  EXPECT_EQ(byName.name, entry.name);
  EXPECT_EQ(byName.uploadDate, 0x12345678u);
  EXPECT_EQ(byName.descriptionOffset, 99u);
  EXPECT_EQ(byName.keywordCrcs[0], 0x5C7CFCB7u);
  EXPECT_EQ(byName.keywordCrcs[1], 0xFFFFFFFFu);
  FileHeaderRecord line;
  line.keywords[0].assign("abc");
  EXPECT_EQ(makeIndexRecord(line, IndexRule::kByName).keywordCrcs, (std::array<std::uint32_t, 5>{}));
  EXPECT_EQ(makeIndexRecord(line, IndexRule::kAlways).keywordCrcs[0], 0x5C7CFCB7u);
  EXPECT_EQ(makeIndexRecord(line, IndexRule::kAlways).keywordCrcs[4], 0xFFFFFFFFu);
  EXPECT_EQ(makeIndexRecord(entry, IndexRule::kZero).keywordCrcs, (std::array<std::uint32_t, 5>{}));
}

TEST(EncodeIndexRecord, SameBytesAsTheDecodedRecordGivesForAnyHeaderBytes) {
  // Random records: length bytes beyond the capacity, bytes behind the
  // lengths, lower-case and non-ASCII keywords, empty names (header lines).
  std::mt19937 random(41);
  KeywordCrcCache crcs;
  for (int trial = 0; trial < 2000; ++trial) {
    std::array<std::uint8_t, FileHeaderRecord::kSize> bytes{};
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    if (trial % 4 == 0) bytes[0] = 0;
    if (trial % 3 == 0)
      for (std::size_t k = 0; k < 5; ++k) bytes[88 + 16 * k] = static_cast<std::uint8_t>(random() % 16);
    for (const IndexRule rule : {IndexRule::kByName, IndexRule::kAlways, IndexRule::kZero}) {
      std::array<std::uint8_t, FileIndexRecord::kSize> direct{};
      encodeIndexRecord(bytes, rule, direct);
      EXPECT_EQ(direct, makeIndexRecord(FileHeaderRecord::decode(bytes), rule).encode()) << trial;
      std::array<std::uint8_t, FileIndexRecord::kSize> cached{};
      encodeIndexRecord(bytes, rule, cached, crcs);
      EXPECT_EQ(cached, direct) << trial;
      EXPECT_EQ(direct,
                makeIndexRecord(std::span<const std::uint8_t, FileHeaderRecord::kSize>(bytes), rule).encode())
          << trial;
    }
  }
}

TEST(DescriptionWindow, WindowEndsAtTheLastZeroAndReloadsOutsideIt) {
  AreaFixture board;
  const std::string path = "C:\\RA\\FDB\\TXT\\FDB1.TXT";
  // 20000 bytes of short descriptions: the first window ends before 16384.
  std::string text;
  std::vector<std::uint32_t> offsets;
  for (int i = 0; text.size() < 20000; ++i) {
    offsets.push_back(static_cast<std::uint32_t>(text.size()));
    text += "description number " + std::to_string(i);
    text += '\0';
  }
  board.writeFile(path, text);
  DescriptionWindow window(board.files());
  ASSERT_TRUE(window.load(path, 0));
  EXPECT_EQ(text[window.end()], '\0');
  EXPECT_LT(window.end(), 16384u);
  EXPECT_EQ(window.length(), window.end());
  std::vector<std::uint8_t> out;
  // At the window's end offset: the zero byte, an empty description.
  ASSERT_EQ(window.read(window.end(), out), DescriptionWindow::Status::kOk);
  EXPECT_TRUE(out.empty());
  const std::uint32_t oldEnd = window.end();
  // One byte after the end: a reload.
  ASSERT_EQ(window.read(oldEnd + 1, out), DescriptionWindow::Status::kOk);
  EXPECT_EQ(window.end() - window.length(), oldEnd + 1);
  for (std::size_t i = 0; i < offsets.size(); i += 37) {
    ASSERT_EQ(window.read(offsets[i], out), DescriptionWindow::Status::kOk);
    EXPECT_EQ(std::string(out.begin(), out.end()), "description number " + std::to_string(i));
  }
  EXPECT_EQ(window.read(static_cast<std::uint32_t>(text.size()), out), DescriptionWindow::Status::kPastEnd);
  EXPECT_EQ(window.read(1000000, out), DescriptionWindow::Status::kPastEnd);
}

TEST(DescriptionWindow, TextJoinsLinesAndVanishedFileIsReported) {
  AreaFixture board;
  const std::string path = "C:\\RA\\FDB\\TXT\\FDB1.TXT";
  const std::string text = std::string("Line one\r\nline two") + '\0' + std::string(300, 'x') + '\0' + "tail";
  board.writeFile(path, text);
  DescriptionWindow window(board.files());
  ASSERT_TRUE(window.load(path, 0));
  EXPECT_EQ(window.text(0), "Line one line two");
  EXPECT_EQ(window.text(19), std::string(255, 'x'));  // 256 bytes looked at, cut to 255
  // No zero byte behind the last text: read up to the end of the file.
  std::vector<std::uint8_t> out;
  ASSERT_EQ(window.read(static_cast<std::uint32_t>(text.size() - 4), out), DescriptionWindow::Status::kOk);
  EXPECT_EQ(std::string(out.begin(), out.end()), "tail");
  std::filesystem::remove(board.host(path));
  EXPECT_EQ(window.read(2, out), DescriptionWindow::Status::kUnavailable);
}

TEST(DescriptionWindow, AWindowThatHoldsItsFileReadsOnWhileANodeOpensItAndTheNextLoadSeesTheNode) {
  AreaFixture board;
  const std::string path = "C:\\RA\\FDB\\TXT\\FDB1.TXT";
  std::string text;
  std::vector<std::uint32_t> offsets;
  for (int i = 0; i < 4000; ++i) {
    offsets.push_back(static_cast<std::uint32_t>(text.size()));
    text += "description number " + std::to_string(i) + '\0';
  }
  board.writeFile(path, text);
  DescriptionWindow window(board.files());
  ASSERT_TRUE(window.load(path, 0));
  ASSERT_TRUE(window.holdOpen());
  // A node opens the file as nodes do, deny-none: it is not kept out.
  auto node = board.files().open(path, kSharedReadWrite);
  ASSERT_TRUE(node.ok());
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < offsets.size(); i += 7) {
    ASSERT_EQ(window.read(offsets[i], out), DescriptionWindow::Status::kOk) << i;
    EXPECT_EQ(std::string(out.begin(), out.end()), "description number " + std::to_string(i));
  }
  EXPECT_GT(text.size(), 4 * DescriptionWindow::kSize);  // the window was reloaded on the way
  // The in-use test sees the node, and lets the window's own open go.
  EXPECT_FALSE(window.load(path, 0));
  node.value().reset();
  EXPECT_TRUE(window.load(path, 0));
  // Without a hold, a reload is an in-use test again.
  auto later = board.files().open(path, kSharedReadWrite);
  ASSERT_TRUE(later.ok());
  EXPECT_EQ(window.read(offsets.back(), out), DescriptionWindow::Status::kUnavailable);
  // release() lets the file go: the test passes once the node has gone too.
  ASSERT_TRUE(window.holdOpen());
  window.release();
  later.value().reset();
  EXPECT_TRUE(window.load(path, 0));
}

TEST(DescriptionWindow, TextOfEveryDescriptionIsItsFirstBytesAsOneLine) {
  AreaFixture board;
  const std::string path = "C:\\RA\\FDB\\TXT\\FDB1.TXT";
  // Descriptions of every length around the 256 bytes looked at, with line
  // ends anywhere in them, over several windows, and one that runs past a
  // window without its zero byte.
  std::mt19937 random(256);
  std::string file;
  std::vector<std::uint32_t> offsets;
  std::vector<std::string> expected;
  for (int n = 0; n < 600; ++n) {
    const std::size_t length = n == 300 ? 20000 : random() % 3 == 0 ? 240 + random() % 30 : random() % 120;
    std::string text;
    const unsigned rarity = random() % 2 == 0 ? 20 : 400;  // line ends now and then, or seldom
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned kind = random() % rarity;
      text += kind == 0 ? '\r' : kind == 1 ? '\n' : static_cast<char>('a' + random() % 26);
    }
    std::string line;
    for (std::size_t i = 0; i < text.size() && i < 256; ++i)
      if (text[i] != '\r') line += text[i] == '\n' ? ' ' : text[i];
    offsets.push_back(static_cast<std::uint32_t>(file.size()));
    expected.push_back(line.substr(0, 255));
    file += text;
    file += '\0';
  }
  board.writeFile(path, file);
  DescriptionWindow window(board.files());
  ASSERT_TRUE(window.load(path, 0));
  for (std::size_t n = 0; n < offsets.size(); ++n) ASSERT_EQ(window.text(offsets[n]), expected[n]) << n;
  // Out of order too, so that the window moves back.
  for (std::size_t n = offsets.size(); n-- > 0;) ASSERT_EQ(window.text(offsets[n]), expected[n]) << n;
}

}  // namespace
}  // namespace korva::radata
