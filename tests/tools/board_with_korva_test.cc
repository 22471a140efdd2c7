// A generated board is one that korva accepts: its start-up checks pass and
// the tasks find what the board's records and logs promise.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "korva/radata/file_header_record.h"
#include "support/board.h"
#include "support/file_bytes.h"

namespace korva::fixture {
namespace {

namespace fs = std::filesystem;
using radata::FileHeaderRecord;

TEST(BoardWithKorvaTest, PackRemovesTheMarkedEntriesOfValidAreasOnly) {
  BoardPlan spec = test::Board::smallPlan();
  spec.areas = 5;
  spec.areasWithoutTxt = {3};
  spec.markedPercent = 25;
  const test::Board b(spec);
  const auto untouched = test::readFileBytes(b.fdbFile("HDR", 3));

  const auto r = b.korva({"PACK"});
  ASSERT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText;
  const auto log = test::readLines(b.host(b.generated().korvaLog));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& l) { return l.ends_with("(PACK) File database packed"); }));
  for (const std::string& line : log) EXPECT_EQ(line.find("Error"), std::string::npos) << line;

  unsigned removed = 0;
  for (std::uint32_t n = 1; n <= 5; ++n) {
    const GeneratedArea& a = b.area(n);
    const auto headers = test::readRecords<FileHeaderRecord>(b.fdbFile("HDR", n));
    if (n == 3) {
      EXPECT_EQ(test::readFileBytes(b.fdbFile("HDR", 3)), untouched);
      continue;
    }
    EXPECT_EQ(headers.size(), a.records - a.marked) << n;
    for (const auto& h : headers) EXPECT_FALSE(h.attributes & FileHeaderRecord::kMarkedForDeletion);
    removed += a.marked;
  }
  EXPECT_GT(removed, 0u);
}

TEST(BoardWithKorvaTest, DownloadCountersFindTheLoggedFiles) {
  const test::Board b;
  const auto r = b.korva({"DLCOUNT"});
  ASSERT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText;
  // Every "Download [" line of RA.LOG names a listed file in a valid area.
  unsigned logged = 0;
  for (const std::string& line : test::readLines(b.host(b.generated().raLog)))
    logged += line.find("Download [") != std::string::npos;
  ASSERT_GT(logged, 0u);
  const auto log = test::readLines(b.host(b.generated().korvaLog));
  const std::string expected = "(DLCOUNT) " + std::to_string(logged) + " download counters updated";
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
    return l.ends_with(expected);
  })) << expected;
}

TEST(BoardWithKorvaTest, RequestCountersFindTheMailersFiles) {
  const test::Board b;
  const auto r = b.korva({"FREQCOUNT"});
  ASSERT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText;
  // Requested files are the "Sent <path>" lines after a "FREQ" line, the
  // "-SEND" and the "Sent-" lines; the bundle sent outside a request is not.
  unsigned sent = 0;
  for (const std::string& line : test::readLines(b.host(b.generated().mailerLog)))
    sent += line.find("Sent C:\\") != std::string::npos || line.find("-SEND") != std::string::npos ||
            line.find("Sent-") != std::string::npos;
  ASSERT_GT(sent, 0u);
  const auto log = test::readLines(b.host(b.generated().korvaLog));
  const std::string expected = "(FREQCOUNT) " + std::to_string(sent) + " download counters updated";
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
    return l.ends_with(expected);
  })) << expected;
}

}  // namespace
}  // namespace korva::fixture
