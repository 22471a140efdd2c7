// Description files without zero bytes: every rebuild that rewrites the
// descriptions cuts a description at the window size, says so once per area
// and never writes more than it read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "korva/radata/description_window.h"
#include "korva/radata/file_database.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "support/board_run.h"
#include "support/file_bytes.h"

namespace korva::filedb {
namespace {

using radata::FileHeaderRecord;
using radata::FileIndexRecord;

constexpr std::size_t kRecords = 100;
constexpr std::size_t kText = 2 * 1024 * 1024;

// Area 1 becomes kRecords file entries that all point at offset 0 of a
// description file of kText bytes without a zero byte.
void damageArea(test::BoardRun& run) {
  const auto generated = test::readRecords<FileHeaderRecord>(run.board.fdbFile("HDR", 1));
  ASSERT_FALSE(generated.empty());
  std::vector<FileHeaderRecord> headers;
  std::vector<FileIndexRecord> indexes;
  for (std::size_t i = 0; i < kRecords; ++i) {
    FileHeaderRecord record = generated.front();
    char name[16];
    std::snprintf(name, sizeof name, "R%03zu.ZIP", i);
    record.name.assign(name);
    record.attributes &= static_cast<std::uint8_t>(~FileHeaderRecord::kMarkedForDeletion);
    record.descriptionOffset = 0;
    headers.push_back(record);
    indexes.push_back(radata::makeIndexRecord(record, radata::IndexRule::kByName));
  }
  test::writeRecords(run.board.fdbFile("HDR", 1), headers);
  test::writeRecords(run.board.fdbFile("IDX", 1), indexes);
  test::writeFileText(run.board.fdbFile("TXT", 1), std::string(kText, 'x'));
}

TEST(RunawayDescriptions, PackCutsThemAtTheWindowAndNeverGrowsTheFile) {
  test::BoardRun run;
  damageArea(run);
  ASSERT_EQ(run.run({"PACK"}), 0);

  EXPECT_LE(std::filesystem::file_size(run.board.fdbFile("TXT", 1)), kText + kRecords);
  const auto lines = run.korvaLogLines();
  EXPECT_EQ(test::countLinesWith(lines, "! Area #1: description of R000.ZIP runs past 16384 bytes, cut"), 1);
  EXPECT_EQ(test::countLinesWith(lines, "runs past 16384 bytes, cut"), 1);

  const auto headers = test::readRecords<FileHeaderRecord>(run.board.fdbFile("HDR", 1));
  const auto indexes = test::readRecords<FileIndexRecord>(run.board.fdbFile("IDX", 1));
  ASSERT_EQ(headers.size(), kRecords);
  ASSERT_EQ(indexes.size(), kRecords);
  const std::string text = test::readFileText(run.board.fdbFile("TXT", 1));
  for (std::size_t i = 0; i < kRecords; ++i) {
    EXPECT_EQ(indexes[i].descriptionOffset, headers[i].descriptionOffset);
    const auto offset = headers[i].descriptionOffset;
    ASSERT_LE(offset + radata::DescriptionWindow::kSize, text.size() - 1);
    EXPECT_EQ(text.substr(offset, radata::DescriptionWindow::kSize),
              std::string(radata::DescriptionWindow::kSize, 'x'));
    EXPECT_EQ(text[offset + radata::DescriptionWindow::kSize], '\0');
  }
}

}  // namespace
}  // namespace korva::filedb
