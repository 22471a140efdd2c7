// MSGACT, ULREPORT and DLREPORT compared byte for byte with golden files
// written from the layout rules (tests/bulletins/golden/make_log_golden.py
// holds the same log and message areas).
#include <gtest/gtest.h>

#include "bulletins/log_fixture.h"

namespace korva::bulletins::testing {
namespace {

// Writes a log made up for the test, runs the report tasks on it and compares both forms of each
// bulletin, plain and colour, with their golden files. The board must have its log, and for the
// usage report its message areas, before the task runs. Task and bulletin names differ: MSGACT
// writes MSGUSAGE, DLREPORT writes DAILYDL and ULREPORT writes DAILYUL. Both forms are compared
// even when the first one differs.
void expectPairMatchesGolden(const BoardRun& run, const std::string& name) {
  const PairText pair = readPair(run, name);
  EXPECT_EQ(pair.plain, golden(name + ".asc")) << name << ".asc differs";
  EXPECT_EQ(pair.colour, golden(name + ".ans")) << name << ".ans differs";
}

TEST(GoldenLogReports, MessageUsageListsNamedAreasWithTotalsAndOfflineReaders) {
  BoardRun run;
  // The empty third name holds the place of area 3, so that the names after it keep the numbers 4
  // and 5. The fourth name is exactly 40 characters long.
  writeMessageAreas(
      run, {"Sysop Notices", "General Chat", "", "A Forty Character Long Message Area Name", "Local Echo"});
  // Besides plain reads and posts, the log names area 3, which has no name, and areas 7 and 250,
  // which lie past the five written here. The offline lines carry counts of 37, 5 and 12, while
  // the REP line has none.
  writeRaLog(run, {
                      "----------  Sun 05 Jan 97, RemoteAccess 2.00",
                      "> 05-Jan 08:00:00 RA1 Ann Able on-line at 2400 baud",
                      "> 05-Jan 08:00:10 RA1 Reading messages in area #1",
                      "> 05-Jan 08:00:20 RA1 Reading messages in area #1",
                      "> 05-Jan 08:00:30 RA1 Message #17 posted in area #2",
                      "> 05-Jan 08:00:40 RA1 Reading messages in area #3",
                      "> 05-Jan 08:00:50 RA1 Reading messages in area #250",
                      "> 05-Jan 08:01:00 RA1 **DOWNLOAD** Downloaded 37 messages in a QWK packet",
                      "> 05-Jan 08:01:10 RA1 5 messages uploaded",
                      "> 05-Jan 08:01:20 RA1 Message #18 posted in area #7",
                      "> 05-Jan 08:01:30 RA1 MkQwk sent 12 messages",
                      "> 05-Jan 08:01:40 RA1 **UPLOAD** REP packet received",
                      "> 05-Jan 08:01:50 RA1 Reading messages in area #5",
                  });
  ASSERT_EQ(run.run({"MSGACT"}), 0);
  expectPairMatchesGolden(run, "MSGUSAGE");
}

// 37 characters long, against the 8 of the other caller in the transfer log.
const std::string kLongName = "Christopher Maximilian Longname-Smith";

void writeTransferLog(const BoardRun& run) {
  // The download at 07:59 comes before any caller is on-line. The rest covers two nodes, one file
  // downloaded twice, "upload" in small letters, a protocol name with blanks and a slash, a deep
  // path, and a file name without a path.
  writeRaLog(
      run, {
               "----------  Sun 05 Jan 97, RemoteAccess 2.00",
               "> 05-Jan 07:59:00 RA1 Download [Zmodem] C:\\FILES\\EARLY.ZIP",
               "> 05-Jan 08:00:00 RA1 Ann Able on-line at 2400 baud",
               "> 05-Jan 08:01:00 RA1 Download [Zmodem] C:\\FILES\\UTIL\\PKZ204G.EXE",
               "> 05-Jan 08:01:30 RA1 Download [Zmodem] C:\\FILES\\UTIL\\PKZ204G.EXE",
               "> 05-Jan 08:02:00 RA1 Upload [Ymodem-G] C:\\FILES\\UPLOADS\\NEWFILE.ZIP",
               "> 05-Jan 08:02:30 RA1 upload [Zmodem] C:\\FILES\\UPLOADS\\SMALL.ZIP",
               "> 05-Jan 08:03:00 RA2 " + kLongName + " on-line at 9600 baud",
               "> 05-Jan 08:04:00 RA2 Download [Bidirectional HS/Link 1.2] C:\\FILES\\A_RATHER_LONG_NAME.ZIP",
               "> 05-Jan 08:05:00 RA2 Upload [Zmodem] "
               "C:\\FILES\\UPLOADS\\SOME\\DEEP\\TREE\\OF\\DIRECTORIES\\LONGNAME.ZIP",
               "> 05-Jan 08:06:00 RA2 Upload [Zmodem] TOOLONGFILENAME-WITHOUT-A-PATH.ARJ",
               "> 05-Jan 08:07:00 RA2 Lost carrier",
           });
}

TEST(GoldenLogReports, DailyDownloadsAndUploadsWithCutNamesProtocolsAndLines) {
  BoardRun run;
  writeTransferLog(run);
  // Both reports come from the same log in a single run, so each has to pick out its own kind of
  // transfer.
  ASSERT_EQ(run.run({"DLREPORT", "ULREPORT"}), 0);
  expectPairMatchesGolden(run, "DAILYDL");
  expectPairMatchesGolden(run, "DAILYUL");
}

}  // namespace
}  // namespace korva::bulletins::testing
