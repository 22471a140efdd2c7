// The notices on logs that hold what a caller typed: a Ctrl-Z inside a line
// does not end the reading, and a name with a NUL or Ctrl-Z in it never
// reaches the message base or the users-notified file.
#include <gtest/gtest.h>

#include <map>

#include "support/board_run.h"
#include "support/file_bytes.h"
#include "support/hudson_reader.h"
#include "support/ra_log.h"

namespace korva::users {
namespace {

using test::anyLineHas;

const std::string kFirst = "----------  Sun 05 Jan 97, RemoteAccess 2.00";

std::string online(const std::string& name) {
  return "> 05-Jan 08:00:00 RA1 " + name + " on-line at 2400 baud";
}
std::string upload(const std::string& file) {
  return "> 05-Jan 08:01:00 RA1 Upload [Zmodem] C:\\UP\\" + file;
}

struct HostileBoard : test::BoardRun {
  std::filesystem::path base() const { return hostPath(board.generated().messageBase); }
  std::vector<std::string> notified() const {
    return test::readLines(hostPath(board.generated().systemPath + "korva.ul"));
  }
  std::map<std::string, int> messagesTo() const {
    std::map<std::string, int> to;
    for (const auto& m : test::readHudsonBase(base()).messages) ++to[m.to];
    return to;
  }
  std::string msgToIdx() const {
    const auto bytes = test::readFileBytes(base() / "MSGTOIDX.BBS");
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST(HostileLog, ACtrlZThatACallerTypedDoesNotHideTheCallersAfterIt) {
  HostileBoard run;
  std::vector<std::string> lines = {kFirst};
  std::map<std::string, int> expected;
  for (int k = 0; k < 32; ++k) {
    const std::string name = "Caller " + std::to_string(100 + k);
    lines.push_back(online(name));
    if (k == 0) lines.push_back("> 05-Jan 08:00:10 RA1 Chat: bye " + std::string(1, '\x1A') + " now");
    lines.push_back(upload("F" + std::to_string(k) + ".ZIP"));
    expected[name] = 1;
  }
  test::writeRaLog(run.board, lines);
  ASSERT_EQ(run.run({"UPLOAD"}), 0);
  EXPECT_EQ(run.messagesTo(), expected);
  EXPECT_EQ(run.notified().size(), 32u);
  EXPECT_TRUE(anyLineHas(run.korvaLogLines(), "(UPLOAD) Message posted to 32 users who uploaded"));
}

TEST(HostileLog, TheEndMarkInTheLastBlockStillEndsTheLog) {
  HostileBoard run;
  // What stands after the mark, without a line end, is not read.
  test::writeFileText(run.hostPath(run.board.generated().raLog),
                      kFirst + "\r\n" + online("Ann Able") + "\r\n" + upload("A.ZIP") + "\r\n" +
                          online("Bob Baker") + "\r\n\x1A" + upload("B.ZIP"));
  ASSERT_EQ(run.run({"UPLOAD"}), 0);
  EXPECT_EQ(run.messagesTo(), (std::map<std::string, int>{{"Ann Able", 1}}));
}

TEST(HostileLog, ANameWithANulOrCtrlZIsNeitherPostedToNorRecorded) {
  HostileBoard run;
  const std::string nul = std::string("Eve") + '\0' + "Sam Sysop";
  const std::string ctrlZ = std::string("Mal") + '\x1A' + "lory";
  test::writeRaLog(run.board, {kFirst, online(nul), upload("A.ZIP"), upload("B.ZIP"), online(ctrlZ),
                               upload("C.ZIP"), online("Ann Able"), upload("D.ZIP")});
  ASSERT_EQ(run.run({"UPLOAD"}), 0);
  EXPECT_EQ(run.messagesTo(), (std::map<std::string, int>{{"Ann Able", 1}}));
  EXPECT_EQ(run.notified(), std::vector<std::string>{"Ann Able"});
  EXPECT_EQ(run.msgToIdx().find('\0' + std::string("Sam")), std::string::npos);
  EXPECT_EQ(run.msgToIdx().find("lory"), std::string::npos);
  const auto log = run.korvaLogLines();
  EXPECT_EQ(
      test::countLinesWith(log, "! (UPLOAD) Caller name with a control byte in C:\\RA\\RA.LOG - skipped"), 2);
  // The next run on the same log posts nothing again and still reads to the end.
  ASSERT_EQ(run.run({"UPLOAD"}), 0);
  EXPECT_EQ(run.messagesTo(), (std::map<std::string, int>{{"Ann Able", 1}}));
}

}  // namespace
}  // namespace korva::users
