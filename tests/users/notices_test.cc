// UPLOAD, CARRIER and NEWUSER on a generated board: one message per caller
// and log, read back from the message base by the independent reader; the
// users-notified files, the stored first lines in KORVA.DAT, the screen and
// the log lines.
#include <gtest/gtest.h>

#include <map>

#include "common/task_flags.h"
#include "korva/run/korva_dat.h"
#include "platform/fault_injecting_file_system.h"
#include "support/board_run.h"
#include "support/file_bytes.h"
#include "support/hudson_reader.h"
#include "support/ra_log.h"
#include "users/without_sync.h"

namespace korva::users {
namespace {

using test::anyLineHas;
using test::BoardRun;
using test::countLinesWith;

// Header line of most test logs. A run compares it with the line stored in KORVA.DAT, so logs
// written with this same text stand for one log as long as the lines read earlier are still there.
const std::string kFirst = "----------  Sun 05 Jan 97, RemoteAccess 2.00";
// Longer than both limits it is used for: the first 35 characters end in "Longname-Smi", the first
// 40 in "of".
const std::string kLongName = "Christopher Maximilian Longname-Smith of Town";  // 45 characters

// Makes `name` the current caller: upload, carrier and new-user lines carry no name, so they
// belong to the last on-line line above them.
std::string online(const std::string& name) {
  return "> 05-Jan 08:00:00 RA1 " + name + " on-line at 2400 baud";
}
std::string upload(const std::string& file) {
  return "> 05-Jan 08:01:00 RA1 Upload [Zmodem] C:\\UP\\" + file;
}
const std::string kCarrier = "> 05-Jan 08:02:00 RA1 Lost carrier";
const std::string kNewUser = "> 05-Jan 08:00:30 RA1 Completed new-user procedure";

// Each reader goes back to the files on the host, so a result shows the board as the latest run
// left it and must be fetched again after another run.
struct NoticeBoard : BoardRun {
  std::filesystem::path base() const { return hostPath(board.generated().messageBase); }
  test::HudsonBase messages() const { return test::readHudsonBase(base()); }
  std::filesystem::path system(const std::string& name) const {
    return hostPath(board.generated().systemPath + name);
  }
  std::vector<std::string> notified(const std::string& file) const { return test::readLines(system(file)); }
  // Needs a KORVA.DAT on the board, so call it only after a run has created one.
  run::KorvaDatRecord korvaDat() const {
    return run::KorvaDatRecord::decode(test::readFileBytes(hostPath("C:\\KORVA.DAT"))).value();
  }
  // Counts messages by addressee over the whole base, adding up over several runs. A name without
  // messages has no entry, which is why whole-map comparisons also prove that nobody else was
  // written to.
  std::map<std::string, int> messagesTo() const {
    std::map<std::string, int> to;
    for (const auto& m : messages().messages) ++to[m.to];
    return to;
  }
};

TEST(Notices, ACallerWhoUploadsThreeFilesGetsOneMessage) {
  NoticeBoard run;
  // All three uploads stand before Bob's on-line line, so they are Ann's. Bob only loses carrier,
  // which is no trigger for UPLOAD.
  test::writeRaLog(run.board, {kFirst, online("Ann Able"), upload("A.ZIP"), upload("B.ZIP"), upload("C.ZIP"),
                               online("Bob Baker"), kCarrier});
  ASSERT_EQ(run.run({"UPLOAD"}), 0);
  const auto base = run.messages();
  // Must stop the test on failure, since the next line indexes the first message.
  ASSERT_EQ(base.messages.size(), 1u);
  const auto& m = base.messages[0];
  EXPECT_EQ(m.to, "Ann Able");
  EXPECT_EQ(m.from, "Sam Sysop");
  EXPECT_EQ(m.subject, "Uploads");
  EXPECT_EQ(m.area, 2);  // the configured post area
  EXPECT_EQ(test::plainText(m), "Thank you for your upload!\r\nThe sysop\r\n\r");
  EXPECT_EQ(run.notified("korva.ul"), std::vector<std::string>{"Ann Able"});
  const auto log = run.korvaLogLines();
  EXPECT_EQ(countLinesWith(log, "(UPLOAD) Posting message to \"Ann Able\""), 1);
  EXPECT_TRUE(anyLineHas(log, "(UPLOAD) Message posted to 1 user who uploaded"));
  EXPECT_EQ(run.korvaDat().uploadNoticeFirstLine.text(), kFirst);
  const auto screen = run.console().lines();
  EXPECT_TRUE(anyLineHas(screen, " Posting messages to users who have uploaded"));
  // The screen line is padded with blanks to 53 columns: 2 for the indent, 8 for the name and 43
  // behind it.
  EXPECT_EQ(run.console().colourOf("  Ann Able" + std::string(43, ' ')), 15);
}

TEST(Notices, EachTaskHasItsTriggerTextSubjectAndFile) {
  NoticeBoard run;
  // Ann meets both triggers and gets a message from each task, Bob only drops carrier, and Cy's
  // upload concerns neither task.
  test::writeRaLog(run.board, {kFirst, online("Ann Able"), kNewUser, kCarrier, online("Bob Baker"), kCarrier,
                               online("Cy Cole"), upload("X.ZIP")});
  ASSERT_EQ(run.run({"CARRIER", "NEWUSER"}), 0);
  // Grouping by subject keeps the order of the base within each task, so the expected lists also
  // check that callers are served in log order.
  std::map<std::string, std::vector<std::string>> bySubject;
  for (const auto& m : run.messages().messages) bySubject[m.subject].push_back(m.to);
  EXPECT_EQ(bySubject["Dropping Carrier"], (std::vector<std::string>{"Ann Able", "Bob Baker"}));
  EXPECT_EQ(bySubject["New User"], std::vector<std::string>{"Ann Able"});
  // Two subjects and no third: Cy's upload produced no message, because UPLOAD was not asked for.
  EXPECT_EQ(bySubject.size(), 2u);
  EXPECT_EQ(run.notified("korva.lc"), (std::vector<std::string>{"Ann Able", "Bob Baker"}));
  EXPECT_EQ(run.notified("korva.nu"), std::vector<std::string>{"Ann Able"});
  const auto log = run.korvaLogLines();
  EXPECT_TRUE(anyLineHas(log, "(CARRIER) Message posted to 2 users who dropped carrier"));
  EXPECT_TRUE(anyLineHas(log, "(NEWUSER) Message posted to 1 new user"));
  EXPECT_EQ(run.korvaDat().carrierNoticeFirstLine.text(), kFirst);
  EXPECT_EQ(run.korvaDat().newUserNoticeFirstLine.text(), kFirst);
  // The stored first lines are separate for each task. One that did not run keeps its own empty,
  // so it will still take this log as new.
  EXPECT_EQ(run.korvaDat().uploadNoticeFirstLine.text(), "");
  for (const auto& m : run.messages().messages) {
    if (m.subject == "New User") {
      EXPECT_EQ(test::plainText(m).substr(0, 21), "Welcome to the board!");
    }
  }
}

TEST(Notices, ASecondRunOnTheSameLogPostsNothingAndANewLogPostsAgain) {
  NoticeBoard run;
  test::writeRaLog(run.board, {kFirst, online("Ann Able"), upload("A.ZIP")});
  ASSERT_EQ(run.run({"UPLOAD"}), 0);
  // The first line matches the stored one and Ann is in korva.ul, so this run finds the same
  // upload and skips it.
  ASSERT_EQ(run.run({"UPLOAD"}), 0);
  EXPECT_EQ(run.messages().messages.size(), 1u);
  const auto log = run.korvaLogLines();
  EXPECT_TRUE(anyLineHas(log, "(UPLOAD) Message posted to 0 users who uploaded"));
  EXPECT_TRUE(anyLineHas(run.console().lines(), " No users uploaded files"));

  // The log rotated: the users-notified file starts again.
  test::writeRaLog(run.board,
                   {"----------  Mon 06 Jan 97, RemoteAccess 2.00", online("Ann Able"), upload("D.ZIP")});
  ASSERT_EQ(run.run({"UPLOAD"}), 0);
  // One message from each log. The file below still names Ann once, because it was emptied before
  // she was added again.
  EXPECT_EQ(run.messagesTo()["Ann Able"], 2);
  EXPECT_EQ(run.notified("korva.ul"), std::vector<std::string>{"Ann Able"});
}

// A log archived and started again the same day begins with the same first
// line; that it no longer holds what was read last time makes it new, while
// the same log grown is still the old one.
TEST(Notices, ANewLogWithTheSameFirstLineIsANewLog) {
  NoticeBoard run;
  test::writeRaLog(run.board, {kFirst, online("Ann Able"), upload("A.ZIP"), online("Bob Baker"), kCarrier});
  ASSERT_EQ(run.run({"UPLOAD", "CARRIER"}), 0);
  // Three lines instead of five, with another upload: the first line matches, but the content read
  // last time is gone. Both tasks must therefore start their files again.
  test::writeRaLog(run.board, {kFirst, online("Ann Able"), upload("B.ZIP")});
  ASSERT_EQ(run.run({"UPLOAD", "CARRIER"}), 0);
  EXPECT_EQ(run.messagesTo()["Ann Able"], 2);
  // The second log with three lines added at its end. Its earlier part is unchanged, so Ann's
  // upload stays answered and only the new lines can lead to a message.
  test::writeRaLog(run.board, {kFirst, online("Ann Able"), upload("B.ZIP"), online("Bob Baker"), kCarrier,
                               online("Cy Cole")});
  ASSERT_EQ(run.run({"UPLOAD", "CARRIER"}), 0);
  EXPECT_EQ(run.messagesTo()["Ann Able"], 2);
  // Bob's first message came from the first log. The second log emptied korva.lc, so his dropped
  // carrier in the grown log counts as new and gives the second.
  EXPECT_EQ(run.messagesTo()["Bob Baker"], 2);
  EXPECT_EQ(run.notified("korva.ul"), std::vector<std::string>{"Ann Able"});
  EXPECT_EQ(run.notified("korva.lc"), std::vector<std::string>{"Bob Baker"});
}

TEST(Notices, TheFirstAndTheLastLineAreExaminedLikeEveryOther) {
  // The log is written as raw text here to control its line ends: it mixes CR LF with a bare LF,
  // and both must separate lines.
  NoticeBoard run;
  // An "on-line" first line, and a trigger as the last line without a line end.
  test::writeFileText(
      run.hostPath(run.board.generated().raLog),
      online("Ann Able") + "\r\n" + kCarrier + "\r\n" + online("Bob Baker") + "\n" + kCarrier);
  ASSERT_EQ(run.run({"CARRIER"}), 0);
  EXPECT_EQ(run.messagesTo(), (std::map<std::string, int>{{"Ann Able", 1}, {"Bob Baker", 1}}));
}

TEST(Notices, ATriggerBeforeAnyCallerPostsNothing) {
  NoticeBoard run;
  // Both triggers stand above the first on-line line, so there is no caller to address and neither
  // may be posted to an empty name.
  test::writeRaLog(run.board, {kFirst, upload("EARLY.ZIP"), kCarrier});
  ASSERT_EQ(run.run({"UPLOAD", "CARRIER"}), 0);
  EXPECT_TRUE(run.messages().messages.empty());
  EXPECT_TRUE(run.notified("korva.ul").empty());
  const auto log = run.korvaLogLines();
  EXPECT_FALSE(anyLineHas(log, "Posting message to"));
  // The closing count is logged even when nothing was posted.
  EXPECT_TRUE(anyLineHas(log, "(CARRIER) Message posted to 0 users who dropped carrier"));
  EXPECT_TRUE(anyLineHas(run.console().lines(), "  No users have dropped carrier"));
}

TEST(Notices, LongNamesAreRecordedWithFortyCharactersAndAddressedWithThirtyFive) {
  NoticeBoard run;
  // The second upload tests the lookup: the list holds 40 characters, so the name must be cut to
  // 40 before it is compared. Comparing all 45 would never match and would post twice.
  test::writeRaLog(run.board, {kFirst, online(kLongName), upload("A.ZIP"), upload("B.ZIP")});
  ASSERT_EQ(run.run({"UPLOAD"}), 0);
  const auto base = run.messages();
  ASSERT_EQ(base.messages.size(), 1u);
  EXPECT_EQ(base.messages[0].to, kLongName.substr(0, 35));
  EXPECT_EQ(run.notified("korva.ul"), std::vector<std::string>{kLongName.substr(0, 40)});
  EXPECT_TRUE(anyLineHas(run.korvaLogLines(), "Posting message to \"" + kLongName.substr(0, 40) + "\""));
}

TEST(Notices, NamesAlreadyNotifiedAreSkippedByExactLetterCase) {
  NoticeBoard run;
  test::writeRaLog(run.board,
                   {kFirst, online("Ann Able"), upload("A.ZIP"), online("Bob Baker"), upload("B.ZIP")});
  // The same log as at the last run, with Ann notified then and "bob baker"
  // written in other letters.
  ASSERT_EQ(run.run({"NEWUSER"}), 0);  // creates KORVA.DAT
  auto dat = run.korvaDat();
  // With this line stored, UPLOAD takes the log as already seen and keeps korva.ul. Left empty,
  // the log would be new, the file would be emptied and Ann would get a message.
  dat.uploadNoticeFirstLine.assign(kFirst);
  test::writeFileBytes(run.hostPath("C:\\KORVA.DAT"), dat.encode());
  test::writeFileText(run.system("korva.ul"), "Ann Able\r\nbob baker\r\n");
  ASSERT_EQ(run.run({"UPLOAD"}), 0);
  EXPECT_EQ(run.messagesTo(), (std::map<std::string, int>{{"Bob Baker", 1}}));
  // New names go to the end, and the entry in small letters stays beside the one with capitals.
  EXPECT_EQ(run.notified("korva.ul"), (std::vector<std::string>{"Ann Able", "bob baker", "Bob Baker"}));
}

TEST(Notices, AMissingTextFileIsReportedAtEachTriggerAndNothingIsRecorded) {
  NoticeBoard run;
  std::filesystem::remove(run.system("UPLOADS.TXT"));
  test::writeRaLog(run.board, {kFirst, online("Ann Able"), upload("A.ZIP"), upload("B.ZIP")});
  ASSERT_EQ(run.run({"UPLOAD"}), 0);
  const auto log = run.korvaLogLines();
  // Two uploads give two reports: a notice that failed is not recorded, so the caller's next
  // trigger tries again.
  EXPECT_EQ(countLinesWith(log, "! (UPLOADS) Could not find C:\\RA\\KORVA\\UPLOADS.TXT"), 2);
  EXPECT_TRUE(anyLineHas(log, "(UPLOAD) Message posted to 0 users who uploaded"));
  EXPECT_TRUE(run.notified("korva.ul").empty());
  EXPECT_TRUE(run.messages().messages.empty());
}

TEST(Notices, ARefusedPostLeavesTheCallerToBeTriedAgain) {
  NoticeBoard run;
  test::writeRaLog(run.board, {kFirst, online("Ann Able"), upload("A.ZIP"), upload("B.ZIP")});
  // Without this file the base cannot be opened for posting, while the log and the text file
  // remain readable.
  std::filesystem::remove(run.base() / "MSGINFO.BBS");
  ASSERT_EQ(run.run({"UPLOAD"}), 0);
  EXPECT_EQ(countLinesWith(run.korvaLogLines(), "! (UPLOADS) Error opening C:\\RA\\MSGBASE\\MSGINFO.BBS"), 2);
  EXPECT_TRUE(run.notified("korva.ul").empty());
  // The base is back: the next run on the same log posts.
  test::writeFileBytes(run.base() / "MSGINFO.BBS", std::vector<std::uint8_t>(406, 0));
  // Nothing was recorded by the failed run, so Ann is still due although the first line is already
  // known. Her first upload posts and records her, and the second is then skipped.
  ASSERT_EQ(run.run({"UPLOAD"}), 0);
  EXPECT_EQ(run.messagesTo(), (std::map<std::string, int>{{"Ann Able", 1}}));
}

TEST(Notices, AnUnreadableLogChangesNothing) {
  NoticeBoard run;
  std::filesystem::remove(run.hostPath(run.board.generated().raLog));
  ASSERT_EQ(run.run({"NEWUSER"}), 0);
  EXPECT_TRUE(anyLineHas(run.korvaLogLines(), "! (NEWUSER) Error opening C:\\RA\\RA.LOG - Error code 2"));
  // The task gives up before it touches the users-notified file, so a log that cannot be opened
  // does not start the list again.
  EXPECT_FALSE(std::filesystem::exists(run.system("korva.nu")));
  EXPECT_TRUE(run.messages().messages.empty());
}

TEST(Notices, TheRunFlagRunsTheTaskInConfiguredMode) {
  NoticeBoard run;
  test::writeRaLog(run.board, {kFirst, online("Ann Able"), kCarrier});
  // Clearing every flag first leaves CARRIER as the only task of the run below, which is given no
  // task words and goes by the configuration.
  run.editConfiguration([](auto&, ConfigurationRecord& r) {
    clearTaskFlags(r);
    findTaskFlag("CARRIER")->flag(r) = 1;
  });
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.messagesTo(), (std::map<std::string, int>{{"Ann Able", 1}}));
  EXPECT_TRUE(anyLineHas(run.korvaLogLines(), "(CARRIER) Message posted to 1 user who dropped carrier"));
}

// A run that dies at any operation of the task, followed by a complete run
// on the same log, leaves every caller notified once: the new first line is
// in KORVA.DAT before the first post, so the next run does not empty the
// users-notified file again, and the notice on its way when the run died is
// found in the base and recorded rather than posted again.
TEST(Notices, ARunThatDiesAnywhereRepeatsNoNotice) {
  NoticeBoard run;
  const std::vector<std::string> callers = {"Ann Able", "Bob Baker"};
  std::vector<std::string> lines = {kFirst};
  for (const auto& c : callers) {
    lines.push_back(online(c));
    lines.push_back(kCarrier);
  }
  test::writeRaLog(run.board, lines);
  ASSERT_EQ(run.run({"SOMETHING"}), 0);  // KORVA.DAT with an empty stored line
  const auto dat = test::readFileBytes(run.hostPath("C:\\KORVA.DAT"));
  // Saved before any notice is posted, so that each round of the sweep can start from a base
  // without messages.
  std::map<std::string, std::vector<std::uint8_t>> emptyBase;
  for (const char* name : {"MSGINFO.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
    emptyBase[name] = test::readFileBytes(run.base() / name);
  // Puts back the same starting state before the probe and before each crash. The stored line is
  // empty and korva.lc holds a name from an older log, so the task must also pass through emptying
  // the list, which is one of the places where it can die.
  const auto prepare = [&] {
    for (const auto& [name, bytes] : emptyBase) test::writeFileBytes(run.base() / name, bytes);
    test::writeFileBytes(run.hostPath("C:\\KORVA.DAT"), dat);
    test::writeFileText(run.system("korva.lc"), "Someone From The Last Log\r\n");
  };

  // The task's own operations: from the first on korva.lc to the last on
  // the message base or korva.lc (start-up and the end of the run are
  // swept elsewhere).
  prepare();
  test::WithoutSync host(run.files());
  // A complete run that only counts: its journal shows which operation numbers belong to the task.
  // They hold for the crash runs as well, since those start from the same state with the same
  // words.
  platform::FaultInjectingFileSystem probe(host);
  (void)run.runWords({run.configPath(), "CARRIER"}, probe);
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  for (const auto& entry : probe.journal()) {
    // A journal entry begins with its operation number, and the conversion stops at the first
    // character that is not a digit.
    const std::uint64_t n = std::stoull(entry);
    const bool notified = entry.find("korva.lc") != std::string::npos;
    // Zero means not found yet. If korva.lc first appears at operation 40 and the last matching
    // entry is 90, the sweep crashes at 40 to 91.
    if (notified && first == 0) first = n;
    if (notified || entry.find("MSGBASE") != std::string::npos) last = n;
  }
  ASSERT_GT(first, 0u);
  // Guards against a sweep that passes because it covers almost nothing.
  ASSERT_GT(last, first + 10);

  // Goes one past the last operation, to die when the task's work is complete but the run has not
  // ended.
  for (std::uint64_t crashAt = first; crashAt <= last + 1; ++crashAt) {
    SCOPED_TRACE("crash at operation " + std::to_string(crashAt));
    prepare();
    // A new injector for each round starts counting operations from the beginning again, while the
    // file system below it is shared.
    platform::FaultInjectingFileSystem files(host);
    files.crashAt(crashAt);
    (void)run.runWords({run.configPath(), "CARRIER"}, files);
    // Proves that the crash point was reached; otherwise the round would only test two complete
    // runs.
    ASSERT_TRUE(files.crashed());
    ASSERT_EQ(run.run({"CARRIER"}), 0);
    const auto to = run.messagesTo();
    int twice = 0;
    for (const auto& c : callers) {
      // The count is looked up first because at() throws for a caller without a message.
      EXPECT_GE(to.count(c) ? to.at(c) : 0, 1) << c;
      if (to.count(c) && to.at(c) > 1) ++twice;
    }
    EXPECT_EQ(twice, 0);
    // Nobody but the two callers may be addressed, such as the name left in korva.lc from the
    // older log.
    EXPECT_EQ(to.size(), callers.size());
  }
}

}  // namespace
}  // namespace korva::users
