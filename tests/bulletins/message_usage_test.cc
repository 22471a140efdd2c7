// MSGACT: KORVA.MSG counts each log line once across runs, restarts the
// numbering for a new log, stops its counts at 2147483647 and is replaced
// whole, so a run that dies anywhere leaves the old file or the new one.
#include <gtest/gtest.h>

#include "bulletins/log_fixture.h"
#include "korva/bulletins/message_usage_file.h"
#include "platform/fault_injecting_file_system.h"

namespace korva::bulletins::testing {
namespace {

using test::anyLineHas;

// Drives MSGACT over logs that grow, change or are damaged, and reads KORVA.MSG back to see what
// was counted. The file remembers the first line of the log and how many occurrences were counted
// in it; a run on a log with the same first line skips that many, and another first line starts
// again from the beginning while the totals stay. Most tests therefore write a log, run the task,
// change the log or the file, and run again. The last test repeats the run with a crash at one
// operation after another.
const std::string kFirst = "----------  Sun 05 Jan 97, RemoteAccess 2.00";

std::string usagePath(const BoardRun& run) { return run.board.generated().systemPath + "KORVA.MSG"; }

MessageUsageFile readUsage(const BoardRun& run) {
  const auto bytes = test::readFileBytes(run.hostPath(usagePath(run)));
  // A wrong size is recorded here first, so the failure is explained before value() is called on a
  // file that decode refused.
  EXPECT_EQ(bytes.size(), MessageUsageFile::kSize);
  return MessageUsageFile::decode(bytes).value();
}

TEST(MessageUsageFile, WholeFileDecodesAndOneByteShortIsRefused) {
  const auto bytes = MessageUsageFile::fresh().encode();
  const std::span<const std::uint8_t> all(bytes);
  const auto whole = MessageUsageFile::decode(all);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->encode(), bytes);
  // Given the result of encode itself, decode returns the file directly, while for a span, whose
  // size is known only at run time, the result has to be checked first.
  EXPECT_EQ(MessageUsageFile::decode(bytes).encode(), bytes);
  EXPECT_FALSE(MessageUsageFile::decode(all.first(MessageUsageFile::kSize - 1)));
  EXPECT_FALSE(MessageUsageFile::decode(all.first(0)));
}

void writeUsage(const BoardRun& run, const MessageUsageFile& usage) {
  test::writeFileBytes(run.hostPath(usagePath(run)), usage.encode());
}

// One session of five lines, of which four count: one read in area 1, one post in area 2, 5
// messages uploaded and 12 downloaded. The on-line line adds nothing.
std::vector<std::string> sessionLines() {
  return {
      "> 05-Jan 08:00:00 RA1 Ann Able on-line at 2400 baud",
      "> 05-Jan 08:00:10 RA1 Reading messages in area #1",
      "> 05-Jan 08:00:30 RA1 Message #17 posted in area #2",
      "> 05-Jan 08:01:10 RA1 5 messages uploaded",
      "> 05-Jan 08:01:30 RA1 MkQwk sent 12 messages",
  };
}

// Gives the first line and five lines per session. A log with more sessions begins with all the
// lines of a shorter one, so writing it over the shorter one stands for a log that has grown.
std::vector<std::string> logOf(const std::string& first, int sessions) {
  std::vector<std::string> lines{first};
  for (int i = 0; i < sessions; ++i)
    for (const auto& l : sessionLines()) lines.push_back(l);
  return lines;
}

TEST(MessageUsage, ANewFileHoldsTheLogsCountsInItsLayout) {
  BoardRun run;
  writeRaLog(run, logOf(kFirst, 2));
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  const auto bytes = test::readFileBytes(run.hostPath(usagePath(run)));
  // A header of 102 bytes and 200 area records of 10 bytes each.
  ASSERT_EQ(bytes.size(), 2102u);
  // Header: date, counted occurrences, first line, offline totals.
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 9), "01-05-97");
  // The length byte of the date, whose eight characters follow it.
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(bytes[9], 8);  // 4 occurrences per session
  // The numbers are stored low byte first and are small here, so looking at the first byte is
  // enough.
  EXPECT_EQ(bytes[13], kFirst.size());
  EXPECT_EQ(std::string(bytes.begin() + 14, bytes.begin() + 14 + static_cast<long>(kFirst.size())), kFirst);
  // The first line has room for 80 characters from byte 14, so the offline totals start at 94:
  // downloads 2 x 12 = 24, then uploads 2 x 5 = 10.
  EXPECT_EQ(bytes[94], 24);
  EXPECT_EQ(bytes[98], 10);
  // Area records: number, reads, posts.
  for (unsigned n = 1; n <= 200; ++n)
    EXPECT_EQ(bytes[102 + 10 * (n - 1)] | bytes[103 + 10 * (n - 1)] << 8, n);
  // Record n starts at 102 + 10 * (n - 1), so area 1 is at 102 and area 2 at 112. Reads lie 2
  // bytes into a record and posts 6 bytes.
  EXPECT_EQ(bytes[102 + 2], 2);  // area 1 reads
  EXPECT_EQ(bytes[112 + 6], 2);  // area 2 posts
  EXPECT_TRUE(anyLineHas(run.korvaLogLines(), "(MSGACT) Report of message base usage generated"));
}

TEST(MessageUsage, TheSameLogCountsNothingTwiceAndLaterLinesOnce) {
  BoardRun run;
  writeRaLog(run, logOf(kFirst, 1));
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  MessageUsageFile u = readUsage(run);
  // The second run found all four occurrences already counted, so the numbers are still those of
  // one session.
  EXPECT_EQ(u.areas[0].reads, 1);
  EXPECT_EQ(u.offlineDownloads, 12);
  EXPECT_EQ(u.countedOccurrences, 4);

  writeRaLog(run, logOf(kFirst, 3));  // two more sessions logged
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  u = readUsage(run);
  // The log now holds 12 occurrences. The 4 counted before are skipped and the 8 new ones added,
  // which gives 1 + 2 reads.
  EXPECT_EQ(u.areas[0].reads, 3);
  EXPECT_EQ(u.areas[1].posts, 3);
  EXPECT_EQ(u.offlineDownloads, 36);
  EXPECT_EQ(u.offlineUploads, 15);
  EXPECT_EQ(u.countedOccurrences, 12);
}

TEST(MessageUsage, ANewLogIsCountedFromItsStartAndKeepsTheStatistics) {
  BoardRun run;
  writeRaLog(run, logOf(kFirst, 2));
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  MessageUsageFile before = readUsage(run);
  before.began.assign("12-31-96");  // a date of its own shows it is kept
  writeUsage(run, before);
  writeRaLog(run, logOf("----------  Mon 06 Jan 97, RemoteAccess 2.00", 1));
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  const MessageUsageFile u = readUsage(run);
  // Two reads from the old log and one from the new. The number of counted occurrences covers the
  // new log alone, since it says how many to skip there.
  EXPECT_EQ(u.areas[0].reads, 3);
  EXPECT_EQ(u.countedOccurrences, 4);
  EXPECT_EQ(u.began.text(), "12-31-96");
  EXPECT_EQ(u.logFirstLine.text(), "----------  Mon 06 Jan 97, RemoteAccess 2.00");
}

TEST(MessageUsage, AFileOfAnotherSizeIsReplacedByNewStatistics) {
  BoardRun run;
  writeRaLog(run, logOf(kFirst, 1));
  // One byte short of the right size. The filler would show up in the date or the counts if any of
  // the old content were taken over.
  test::writeFileText(run.hostPath(usagePath(run)), std::string(2101, '\x7F'));
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  const MessageUsageFile u = readUsage(run);
  EXPECT_EQ(u.began.text(), "01-05-97");
  EXPECT_EQ(u.areas[0].reads, 1);
  EXPECT_EQ(u.areas[199].area, 200);
}

TEST(MessageUsage, FirstLinesAreComparedByTheirFirstEightyCharacters) {
  BoardRun run;
  const std::string longFirst = kFirst + std::string(60, '=');
  writeRaLog(run, logOf(longFirst + "A", 1));
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  EXPECT_EQ(readUsage(run).logFirstLine.text(), longFirst.substr(0, 80));
  writeRaLog(run, logOf(longFirst + "B", 1));  // differs only beyond 80
  // Without a mark of what was read (a run of an earlier version), the
  // first line alone decides.
  ASSERT_TRUE(std::filesystem::remove(run.hostPath("C:\\KORVA.LGM")));
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  EXPECT_EQ(readUsage(run).areas[0].reads, 1);
}

// A log archived and started again the same day begins with the same first
// line: that it no longer holds what was read last time makes it a new one,
// whether it is now shorter or as long with other lines.
TEST(MessageUsage, ANewLogWithTheSameFirstLineIsCountedFromItsStart) {
  BoardRun run;
  writeRaLog(run, logOf(kFirst, 3));
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  EXPECT_EQ(readUsage(run).areas[0].reads, 3);
  writeRaLog(run, logOf(kFirst, 2));  // shorter
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  EXPECT_EQ(readUsage(run).areas[0].reads, 5);
  // As long as before and longer, with another caller first.
  std::vector<std::string> other = logOf(kFirst, 4);
  other[1] = "> 05-Jan 09:00:00 RA1 Bob Baker on-line at 9600 baud";
  writeRaLog(run, other);
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  EXPECT_EQ(readUsage(run).areas[0].reads, 9);
  // The same log grown: only what was added counts.
  other.push_back("> 05-Jan 10:00:10 RA1 Reading messages in area #1");
  writeRaLog(run, other);
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  EXPECT_EQ(readUsage(run).areas[0].reads, 10);
}

TEST(MessageUsage, CountsStopAtTheLargestLong) {
  BoardRun run;
  writeRaLog(run, logOf(kFirst, 3));
  MessageUsageFile u = MessageUsageFile::fresh();
  u.began.assign("01-01-97");
  // A first line that does not match makes the run count the whole log on top of the totals set
  // below.
  u.logFirstLine.assign("an older log");
  u.areas[0].reads = 2147483646;
  u.offlineDownloads = 2147483640;
  writeUsage(run, u);
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  u = readUsage(run);
  // 2147483646 + 3 would not fit in a signed 32-bit number. The downloads, 2147483640 + 36, stop
  // at the same limit, while the posts of area 2 are counted as usual.
  EXPECT_EQ(u.areas[0].reads, 2147483647);
  EXPECT_EQ(u.offlineDownloads, 2147483647);
  EXPECT_EQ(u.areas[1].posts, 3);
  const PairText pair = readPair(run, "MSGUSAGE");
  EXPECT_NE(pair.plain.find("2147483647"), std::string::npos);
}

TEST(MessageUsage, AreaNumbersOutsideTheRecordsAndDamagedRecordsAddNothing) {
  BoardRun run;
  // Valid areas are 1 to 200, so 0 and 201 fall just outside on either side.
  writeRaLog(run, {kFirst, "> RA1 Reading messages in area #0", "> RA1 Reading messages in area #201",
                   "> RA1 Reading messages in area #3", "> RA1 Reading messages in area #4"});
  MessageUsageFile u = MessageUsageFile::fresh();
  u.logFirstLine.assign(kFirst);
  u.areas[3].area = 9;  // record 4 does not hold area 4
  writeUsage(run, u);
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  u = readUsage(run);
  EXPECT_EQ(u.areas[2].reads, 1);
  EXPECT_EQ(u.areas[3].reads, 0);
  // Occurrences that add nothing are counted too. Otherwise the next run would skip too few and
  // count the read in area 3 a second time.
  EXPECT_EQ(u.countedOccurrences, 4);
  for (std::size_t i = 0; i < 200; ++i) {
    if (i != 2) {
      EXPECT_EQ(u.areas[i].reads, 0) << i;
    }
  }
}

TEST(MessageUsage, LineFeedLineEndsAndALastLineWithoutItsEndCountAlike) {
  BoardRun run;
  const auto lines = logOf(kFirst, 2);
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  text.pop_back();  // the last line has no end
  test::writeFileText(run.hostPath(run.board.generated().raLog), text);
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  const MessageUsageFile u = readUsage(run);
  EXPECT_EQ(u.countedOccurrences, 8);
  EXPECT_EQ(u.offlineDownloads, 24);  // the last line, "MkQwk sent 12", counted
  EXPECT_EQ(u.logFirstLine.text(), kFirst);
}

TEST(MessageUsage, AnUnreadableLogChangesNothing) {
  BoardRun run;
  std::filesystem::remove(run.hostPath(run.board.generated().raLog));
  // The missing log is reported with code 2, the DOS code for a file not found, and the run still
  // ends with 0.
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  EXPECT_FALSE(run.hostExists(usagePath(run)));
  EXPECT_FALSE(pairExists(run, "MSGUSAGE"));
  EXPECT_TRUE(anyLineHas(run.korvaLogLines(), "! (MSGACT) Error opening C:\\RA\\RA.LOG - Error code 2"));
}

TEST(MessageUsage, ABulletinThatCannotBeCreatedLeavesTheStatisticsUpToDate) {
  BoardRun run;
  writeRaLog(run, logOf(kFirst, 1));
  // A directory in the plain file's place.
  std::filesystem::create_directories(run.hostPath(run.board.generated().bulletinDirectory + "MSGUSAGE.asc"));
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  // The statistics are saved although the bulletin failed, so a later run does not count these
  // lines again.
  EXPECT_EQ(readUsage(run).areas[0].reads, 1);
  EXPECT_FALSE(anyLineHas(run.korvaLogLines(), "(MSGACT) Report of message base usage generated"));
}

TEST(MessageUsage, AReportForTwentyAreasListsThoseTwentyInOrder) {
  BoardRun run;
  std::vector<std::string> names;
  for (int n = 1; n <= 20; ++n) names.push_back("Area number " + std::to_string(n));
  writeMessageAreas(run, names);
  writeRaLog(run, logOf(kFirst, 1));
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  const auto lines = test::textLines(readPair(run, "MSGUSAGE").plain);
  int rows = 0;
  for (const auto& l : lines) {
    if (l.find("Area number ") != std::string::npos) {
      // The blank after the number keeps "Area number 1" from matching "Area number 10". The
      // counter goes up with each row found, so a row out of order fails.
      EXPECT_NE(l.find("Area number " + std::to_string(++rows) + " "), std::string::npos) << l;
    }
  }
  EXPECT_EQ(rows, 20);
}

// Every operation of a run may be the last: KORVA.MSG is then the file of
// the run before or the complete new one, never a mix, and the next run
// counts every line exactly once.
TEST(MessageUsage, ARunThatDiesAnywhereLeavesTheOldFileOrTheNewOne) {
  BoardRun run;
  writeRaLog(run, logOf(kFirst, 1));
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  const auto oldBytes = test::readFileBytes(run.hostPath(usagePath(run)));
  writeRaLog(run, logOf(kFirst, 3));
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  const auto newBytes = test::readFileBytes(run.hostPath(usagePath(run)));
  ASSERT_NE(oldBytes, newBytes);

  int sawOld = 0;
  int sawNew = 0;
  const std::uint64_t operations = platform::sweepCrashPoints(
      run.files(), {.prepare = [&] { test::writeFileBytes(run.hostPath(usagePath(run)), oldBytes); },
                    .run =
                        [&](platform::FileSystem& files) {
                          (void)run.runWords({run.configPath(), "MSGACT"}, files);
                          if (dynamic_cast<platform::FaultInjectingFileSystem&>(files).crashed())
                            throw platform::SimulatedCrash(0, "korva ended after the crash");
                        },
                    .check =
                        [&](std::uint64_t) {
                          const auto now = test::readFileBytes(run.hostPath(usagePath(run)));
                          if (now == oldBytes) {
                            ++sawOld;
                          } else {
                            EXPECT_EQ(now, newBytes);
                            ++sawNew;
                          }
                          // Whatever was left, the next run ends with the counts of the
                          // whole log.
                          ASSERT_EQ(run.run({"MSGACT"}), 0);
                          EXPECT_EQ(test::readFileBytes(run.hostPath(usagePath(run))), newBytes);
                        },
                    .limit = 2000});
  EXPECT_GT(operations, 5u);
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

}  // namespace
}  // namespace korva::bulletins::testing
