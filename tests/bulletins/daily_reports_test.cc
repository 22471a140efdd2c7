// ULREPORT and DLREPORT beyond the golden pair: the frame of an empty log,
// an unreadable log, line ends, and a report rewritten whole at every run.
#include <gtest/gtest.h>

#include "bulletins/log_fixture.h"

namespace korva::bulletins::testing {
namespace {

using test::anyLineHas;

// The rows of a plain report: the lines between the heading separator and
// the bottom border.
std::vector<std::string> rowsOf(const std::string& plain) {
  // The separator is tested after the push and the bottom border before it, so neither counts as a
  // row. Without a separator the result is empty, whatever else the text holds.
  const auto lines = test::textLines(plain);
  std::vector<std::string> rows;
  bool inTable = false;
  for (const auto& l : lines) {
    if (l.starts_with("\xC8")) break;
    if (inTable) rows.push_back(l);
    if (l.starts_with("\xCC")) inTable = true;
  }
  return rows;
}

// An empty log is a valid input: both files are written with the full frame, and success is logged
// just as for a report with rows.
TEST(DailyReports, AnEmptyLogGivesTheFrameWithoutRows) {
  BoardRun run;
  test::writeFileText(run.hostPath(run.board.generated().raLog), "");
  ASSERT_EQ(run.run({"ULREPORT"}), 0);
  const PairText pair = readPair(run, "DAILYUL");
  const auto lines = test::textLines(pair.plain);
  ASSERT_EQ(lines.size(), 7u);  // three header lines, top, headings, separator, bottom
  EXPECT_TRUE(rowsOf(pair.plain).empty());
  EXPECT_TRUE(lines.back().starts_with("\xC8"));
  EXPECT_TRUE(pair.colour.ends_with("\x1b[0m\r\n"));
  EXPECT_TRUE(pair.colour.starts_with("\x1b[2J\x1b[H\r\n"));
  EXPECT_TRUE(anyLineHas(run.korvaLogLines(), "(ULREPORT) Report of Daily Uploads generated"));
}

// The failure shows only in the log. The run still returns 0, and neither file of the pair may
// appear, so the log has to be opened before the files are created. The message names the board's
// path, not the host's.
TEST(DailyReports, AnUnreadableLogIsLoggedAndWritesNoFiles) {
  BoardRun run;
  std::filesystem::remove(run.hostPath(run.board.generated().raLog));
  ASSERT_EQ(run.run({"DLREPORT"}), 0);
  EXPECT_FALSE(pairExists(run, "DAILYDL"));
  const auto log = run.korvaLogLines();
  EXPECT_TRUE(anyLineHas(log, "! (DLREPORT) Error opening C:\\RA\\RA.LOG - Error code 2"));
  EXPECT_FALSE(anyLineHas(log, "(DLREPORT) Report of Daily Downloads generated"));
}

// Creating a file fails where a directory has its name, which gives error code 5 here against 2
// for the missing log. The message shows the name in capitals although the directory was made with
// a small extension.
TEST(DailyReports, ABulletinThatCannotBeCreatedEndsTheTask) {
  BoardRun run;
  // A directory in the colour file's place.
  std::filesystem::create_directories(run.hostPath(run.board.generated().bulletinDirectory + "DAILYDL.ans"));
  ASSERT_EQ(run.run({"DLREPORT"}), 0);
  const auto log = run.korvaLogLines();
  EXPECT_TRUE(
      anyLineHas(log, "! (DLREPORT) Error creating C:\\RA\\KORVA\\BULLETIN\\DAILYDL.ANS - Error code 5"));
  EXPECT_FALSE(anyLineHas(log, "(DLREPORT) Report of Daily Downloads generated"));
}

TEST(DailyReports, LineFeedEndsAndALastLineWithoutItsEndGiveTheSameRows) {
  BoardRun crlf;
  BoardRun lf;
  const std::vector<std::string> lines = {"first line", "> RA1 Ann Able on-line at 2400 baud",
                                          "> RA1 Download [Zmodem] C:\\F\\ONE.ZIP",
                                          "> RA1 Download [Zmodem] C:\\F\\TWO.ZIP"};
  writeRaLog(crlf, lines);
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  // Takes off the last line feed, so the TWO.ZIP line ends with the file. A reader that dropped an
  // unfinished line would lose the second row, and the comparison of the two reports would fail.
  text.pop_back();
  test::writeFileText(lf.hostPath(lf.board.generated().raLog), text);
  ASSERT_EQ(crlf.run({"DLREPORT"}), 0);
  ASSERT_EQ(lf.run({"DLREPORT"}), 0);
  const auto rows = rowsOf(readPair(crlf, "DAILYDL").plain);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[1].find("TWO.ZIP"), std::string::npos);
  // The row count was checked on the first board only; this equality carries it over to the
  // second.
  EXPECT_EQ(readPair(lf, "DAILYDL").plain, readPair(crlf, "DAILYDL").plain);
}

// The second log is shorter than the first on purpose. Appending would leave three rows, and
// writing over the old file without cutting it could leave remains of the old table; only a fresh
// file has exactly one row.
TEST(DailyReports, EachRunRewritesBothFilesWhole) {
  BoardRun run;
  writeRaLog(run, {"first", "> RA1 Ann Able on-line", "> RA1 Upload [Zmodem] C:\\A.ZIP",
                   "> RA1 Upload [Zmodem] C:\\B.ZIP"});
  ASSERT_EQ(run.run({"ULREPORT"}), 0);
  ASSERT_EQ(rowsOf(readPair(run, "DAILYUL").plain).size(), 2u);
  writeRaLog(run, {"second", "> RA1 Bob Baker on-line", "> RA1 Upload [Zmodem] C:\\C.ZIP"});
  ASSERT_EQ(run.run({"ULREPORT"}), 0);
  const auto rows = rowsOf(readPair(run, "DAILYUL").plain);
  ASSERT_EQ(rows.size(), 1u);
  // The upload line holds no user name, so the report has to take it from the on-line line before
  // it.
  EXPECT_NE(rows[0].find("Bob Baker"), std::string::npos);
  EXPECT_NE(rows[0].find("C.ZIP"), std::string::npos);
}

TEST(DailyReports, TheGeneratedBoardsLogGivesARowPerTransferLine) {
  BoardRun run;
  ASSERT_EQ(run.run({"DLREPORT", "ULREPORT"}), 0);
  const auto log = test::readLines(run.hostPath(run.board.generated().raLog));
  int downloads = 0;
  int uploads = 0;
  for (const auto& l : log) {
    // Adds 1 when the mark lies wholly within the first 80 characters of the line; one that starts
    // later or is cut off there does not count as a transfer.
    downloads += l.substr(0, 80).find("Download [") != std::string::npos;
    uploads += l.substr(0, 80).find("Upload [") != std::string::npos;
  }
  // Without these two checks, a generated log with no transfers would let the comparisons below
  // pass as 0 against 0.
  EXPECT_GT(downloads, 0);
  EXPECT_GT(uploads, 0);
  EXPECT_EQ(rowsOf(readPair(run, "DAILYDL").plain).size(), static_cast<std::size_t>(downloads));
  EXPECT_EQ(rowsOf(readPair(run, "DAILYUL").plain).size(), static_cast<std::size_t>(uploads));
}

}  // namespace
}  // namespace korva::bulletins::testing
