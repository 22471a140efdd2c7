// A run of a notice task that dies at any operation of a post, of the
// pending notice before it or of the users-notified append after it, with
// any of the losses a kill or a power loss leaves, followed by a complete
// run on the same log: every caller has exactly one notice, the
// users-notified file lists each once, nothing is left pending, and the
// message base is read without a finding by the checker.
#include <gtest/gtest.h>

#include <map>

#include "korva/check/message_base_check.h"
#include "platform/fault_injecting_file_system.h"
#include "support/board_run.h"
#include "support/file_bytes.h"
#include "support/hudson_reader.h"
#include "support/ra_log.h"
#include "users/without_sync.h"

namespace korva::users {
namespace {

const std::string kFirst = "----------  Sun 05 Jan 97, RemoteAccess 2.00";
const std::vector<std::string> kCallers = {"Ann Able", "Bob Baker"};

struct CrashBoard : test::BoardRun {
  std::filesystem::path base() const { return hostPath(board.generated().messageBase); }
  std::filesystem::path system(const std::string& name) const {
    return hostPath(board.generated().systemPath + name);
  }
  std::map<std::string, int> messagesTo() const {
    std::map<std::string, int> to;
    for (const auto& m : test::readHudsonBase(base()).messages) ++to[m.to];
    return to;
  }
};

TEST(NoticeCrash, EveryCrashPointAndLossOfAPostLeavesEachCallerExactlyOneNotice) {
  CrashBoard run;
  // Ann was notified by an earlier run on this log; Bob's notice is the one
  // swept.
  std::vector<std::string> lines = {kFirst};
  for (const auto& c : kCallers) {
    lines.push_back("> 05-Jan 08:00:00 RA1 " + c + " on-line at 2400 baud");
    lines.push_back("> 05-Jan 08:02:00 RA1 Lost carrier");
  }
  test::writeRaLog(run.board, lines);
  test::writeFileText(run.system("CARRIER.TXT"), std::string(300, 'c') + "\r\nThe sysop\r\n");
  ASSERT_EQ(run.run({"CARRIER"}), 0);
  ASSERT_EQ(run.messagesTo(), (std::map<std::string, int>{{"Ann Able", 1}, {"Bob Baker", 1}}));
  // Take Bob's message out again: the base, korva.lc and the state files as
  // they were after Ann's.
  const auto ann = test::readHudsonBase(run.base());
  std::map<std::string, std::vector<std::uint8_t>> before;
  for (const char* name : {"MSGINFO.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
    before[name] = test::readFileBytes(run.base() / name);
  before["MSGIDX.BBS"].resize(3);
  before["MSGTOIDX.BBS"].resize(36);
  before["MSGHDR.BBS"].resize(187);
  before["MSGTXT.BBS"].resize(256u * ann.messages[0].textRecords);
  before["MSGINFO.BBS"][2] = 1;  // the highest number
  before["MSGINFO.BBS"][4] = 1;  // the count
  before["MSGINFO.BBS"][4 + 2 * static_cast<std::size_t>(ann.messages[0].area)] = 1;
  const auto dat = test::readFileBytes(run.hostPath("C:\\KORVA.DAT"));
  const auto marks = test::readFileBytes(run.hostPath("C:\\KORVA.LGM"));
  const auto prepare = [&] {
    for (const auto& [name, bytes] : before) test::writeFileBytes(run.base() / name, bytes);
    test::writeFileBytes(run.hostPath("C:\\KORVA.DAT"), dat);
    test::writeFileBytes(run.hostPath("C:\\KORVA.LGM"), marks);
    test::writeFileText(run.system("korva.lc"), "Ann Able\r\n");
    std::filesystem::remove(run.system("korva.lcp"));
  };
  prepare();
  ASSERT_EQ(run.messagesTo(), (std::map<std::string, int>{{"Ann Able", 1}}));

  // The operations of Bob's post: from the first on MSGTOIDX.BBS (the post
  // sizing the base, before its notice is put down as pending) to the last
  // on the base or korva.lc.
  test::WithoutSync host(run.files());
  platform::FaultInjectingFileSystem probe(host);
  ASSERT_EQ(run.runWords({run.configPath(), "CARRIER"}, probe), 0);
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  for (const auto& entry : probe.journal()) {
    const std::uint64_t n = std::stoull(entry);
    if (entry.find("MSGTOIDX.BBS") != std::string::npos && first == 0) first = n;
    if (first != 0 &&
        (entry.find("korva.lc") != std::string::npos || entry.find("MSGBASE") != std::string::npos))
      last = n;
  }
  ASSERT_GT(first, 0u);
  ASSERT_GT(last, first + 10);

  int recorded = 0;  // crashes after which the next run found the message and posted none
  for (std::uint64_t crashAt = first; crashAt <= last + 1; ++crashAt) {
    for (const platform::CrashLoss& loss : platform::kEveryLoss) {
      SCOPED_TRACE("crash at operation " + std::to_string(crashAt) + ", " + platform::describeLoss(loss));
      prepare();
      {
        platform::FaultInjectingFileSystem files(host);
        files.crashAt(crashAt, platform::CrashedWrite::kNothingWritten, loss);
        (void)run.runWords({run.configPath(), "CARRIER"}, files);
        ASSERT_TRUE(files.crashed());
      }
      const int noneBefore = test::countLinesWith(run.korvaLogLines(), "(CARRIER) Message posted to 0 users");
      ASSERT_EQ(run.run({"CARRIER"}), 0);
      EXPECT_EQ(run.messagesTo(), (std::map<std::string, int>{{"Ann Able", 1}, {"Bob Baker", 1}}));
      EXPECT_EQ(test::readLines(run.system("korva.lc")), kCallers);
      EXPECT_FALSE(std::filesystem::exists(run.system("korva.lcp")));
      if (test::countLinesWith(run.korvaLogLines(), "(CARRIER) Message posted to 0 users") > noneBefore)
        ++recorded;
      check::CheckReport report;
      check::checkMessageBase(run.files(), run.board.generated().messageBase, false, report);
      for (const auto& line : report.lines()) EXPECT_FALSE(line.isFinding) << line.text;
    }
  }
  // Some crashes came after the message was whole: the next run recorded it
  // instead of posting it again.
  EXPECT_GT(recorded, 0);
}

}  // namespace
}  // namespace korva::users
