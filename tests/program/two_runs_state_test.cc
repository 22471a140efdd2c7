// Two korva processes started together from one start directory: each keeps
// the other's fields of KORVA.DAT and KORVA.CNT, and two runs of one notice
// task send each caller one message between them.  The message base reads
// without a finding by korvachk afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "encoding/bytes.h"
#include "korva/run/korva_dat.h"
#include "support/board.h"
#include "support/file_bytes.h"
#include "support/hudson_reader.h"
#include "support/ra_log.h"
#include "support/run_program.h"

namespace korva::test {
namespace {

std::string caller(int k) { return "Caller " + std::to_string(100 + k); }

// A log of `callers` calls, each a new user who uploads and drops carrier.
std::vector<std::string> logOfCalls(int round, int callers) {
  std::vector<std::string> lines = {"----------  Sun 1" + std::to_string(round) +
                                    " Jun 96, RemoteAccess 2.00"};
  for (int k = 0; k < callers; ++k) {
    lines.push_back("> 15-Jun 08:00:00 RA1 " + caller(k) + " on-line at 2400 baud");
    lines.push_back("> 15-Jun 08:00:30 RA1 Completed new-user procedure");
    lines.push_back("> 15-Jun 08:01:00 RA1 Upload [Zmodem] C:\\UP\\F" + std::to_string(k) + ".ZIP");
  }
  return lines;
}

// Runs the two keyword lists at the same moment; both must end normally.
void runTogether(const Board& board, const std::vector<std::string>& one,
                 const std::vector<std::string>& two) {
  auto first = std::async(std::launch::async, [&] { return board.korva(one); });
  auto second = std::async(std::launch::async, [&] { return board.korva(two); });
  for (auto* run : {&first, &second}) {
    const ProgramResult r = run->get();
    std::string report;
    for (const auto& e : std::filesystem::recursive_directory_iterator(board.hostRoot()))
      if (e.path().filename() == "KORVA.ERR") report += readFileText(e.path());
    ASSERT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText << report;
  }
}

// Messages per addressee with `subject`.
std::map<std::string, int> messagesTo(const Board& board, const std::string& subject) {
  std::map<std::string, int> to;
  for (const auto& m : readHudsonBase(board.host(board.generated().messageBase)).messages)
    if (m.subject == subject) ++to[m.to];
  return to;
}

void expectBaseClean(const Board& board) {
  const ProgramResult check = runProgram(KORVA_BINARY_DIR "/korvachk", {board.generated().korvaConfig},
                                         board.env(), board.hostRoot());
  EXPECT_EQ(check.exitCode, 0) << check.stdoutText;
}

TEST(TwoRunsAtOnce, EachKeepsTheOtherRunsFieldsOfKorvaDatAndKorvaCnt) {
  Board board;
  constexpr int kCallers = 20;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto lines = logOfCalls(round, kCallers);
    writeRaLog(board, lines);
    runTogether(board, {"UPLOAD", "DLCOUNT"}, {"NEWUSER", "FREQCOUNT"});

    const auto dat = run::KorvaDatRecord::decode(readFileBytes(board.hostRoot() / "KORVA.DAT"));
    ASSERT_TRUE(dat);
    EXPECT_EQ(dat->uploadNoticeFirstLine.text(), lines[0]);
    EXPECT_EQ(dat->newUserNoticeFirstLine.text(), lines[0]);
    EXPECT_EQ(dat->downloadLogFirstLine.text(), lines[0]);
    EXPECT_EQ(dat->downloadLogLines, lines.size());
    EXPECT_EQ(dat->requestLogFirstLine.text(), board.generated().mailerLogSecondLine);
    EXPECT_EQ(dat->requestLogLines, board.generated().mailerLogLineCount);
    const auto counts = readFileBytes(board.hostRoot() / "KORVA.CNT");
    ASSERT_EQ(counts.size(), 8u);
    EXPECT_EQ(decodeU32(counts, 0), lines.size());
    EXPECT_EQ(decodeU32(counts, 4), board.generated().mailerLogLineCount);

    // The next run takes the log for the one it is: nobody is sent a notice
    // again.
    const ProgramResult again = board.korva({"NEWUSER", "UPLOAD"});
    ASSERT_EQ(again.exitCode, 0) << again.stdoutText;
    for (const auto* subject : {"New User", "Uploads"}) {
      const auto to = messagesTo(board, subject);
      EXPECT_EQ(to.size(), static_cast<std::size_t>(kCallers)) << subject;
      for (int k = 0; k < kCallers; ++k)
        EXPECT_EQ(to.count(caller(k)) ? to.at(caller(k)) : 0, round + 1) << subject << " " << caller(k);
    }
  }
  expectBaseClean(board);
}

TEST(TwoRunsAtOnce, TwoUploadRunsSendEachCallerOneNotice) {
  Board board;
  constexpr int kCallers = 40;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    writeRaLog(board, logOfCalls(round, kCallers));
    runTogether(board, {"UPLOAD"}, {"UPLOAD"});
    const auto to = messagesTo(board, "Uploads");
    EXPECT_EQ(to.size(), static_cast<std::size_t>(kCallers));
    for (int k = 0; k < kCallers; ++k)
      EXPECT_EQ(to.count(caller(k)) ? to.at(caller(k)) : 0, round + 1) << caller(k);
    // Each caller listed once in the users-notified file.
    std::map<std::string, int> listed;
    for (const auto& name : readLines(board.host(board.generated().systemPath + "korva.ul"))) ++listed[name];
    EXPECT_EQ(listed.size(), static_cast<std::size_t>(kCallers));
    for (const auto& [name, times] : listed) EXPECT_EQ(times, 1) << name;
  }
  expectBaseClean(board);
}

}  // namespace
}  // namespace korva::test
