// Two korva processes posting into one message base at the same moment, on a
// base not marked shared: every message of both arrives, the index files
// stay aligned, MSGINFO counts them all, and korvachk finds nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/file_bytes.h"
#include "support/hudson_reader.h"
#include "support/run_program.h"

namespace korva::test {
namespace {

// Compares a Hudson message base before and after two rounds of simultaneous posting. Each round
// writes a fresh log, then starts an UPLOAD run and a CARRIER run on separate threads and waits
// for both. The final read is checked for message counts per caller, ascending numbers, header
// totals and index file sizes, and korvachk then judges the same base.
TEST(TwoPostingRuns, NoMessageIsLostAndTheIndexStaysAligned) {
  Board board;
  const auto base = board.host(board.generated().messageBase);
  const auto start = readHudsonBase(base);
  constexpr int kCallers = 40;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The round number makes the first line differ, "Sun 10" and then "Sun 11", so the second log
    // is not taken for one already handled.
    std::string log = "----------  Sun 1" + std::to_string(round) + " Jun 96, RemoteAccess 2.00\r\n";
    for (int k = 0; k < kCallers; ++k) {
      log += "> 15-Jun 08:00:00 RA1 Caller " + std::to_string(100 + k) + " on-line at 2400 baud\r\n";
      log += "> 15-Jun 08:01:00 RA1 Upload [Zmodem] C:\\UP\\F" + std::to_string(k) + ".ZIP\r\n";
      log += "> 15-Jun 08:02:00 RA1 Lost carrier\r\n";
    }
    writeFileText(board.host(board.generated().raLog), log);
    auto one = std::async(std::launch::async, [&] { return board.korva({"UPLOAD"}); });
    auto two = std::async(std::launch::async, [&] { return board.korva({"CARRIER"}); });
    // If the assertion fails on the first run, the second future's destructor still waits for its
    // thread, so the board outlives both.
    for (auto* run : {&one, &two}) {
      const ProgramResult r = run->get();
      std::string report;
      for (const auto& e : std::filesystem::recursive_directory_iterator(board.hostRoot()))
        if (e.path().filename() == "KORVA.ERR") report += readFileText(e.path());
      ASSERT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText << report;
    }
  }
  const auto after = readHudsonBase(base);
  // Two rounds of two notices for 40 callers add 160 messages. The assertion also guarantees that
  // back() below has a message to return.
  ASSERT_EQ(after.messages.size(), start.messages.size() + 4 * kCallers);
  std::map<std::string, int> uploads;
  std::map<std::string, int> carriers;
  for (const auto& m : after.messages) {
    if (m.subject == "Uploads") ++uploads[m.to];
    if (m.subject == "Dropping Carrier") ++carriers[m.to];
  }
  for (int k = 0; k < kCallers; ++k) {
    const std::string name = "Caller " + std::to_string(100 + k);
    // A caller without any message gets a zero entry from operator[], so a lost notice shows up as
    // 0 against 2.
    EXPECT_EQ(uploads[name], 2) << name;
    EXPECT_EQ(carriers[name], 2) << name;
  }
  // Each number once, in order, and MSGINFO counting them all.
  for (std::size_t i = 1; i < after.messages.size(); ++i)
    EXPECT_LT(after.messages[i - 1].number, after.messages[i].number) << i;
  EXPECT_EQ(after.totalMessages, start.totalMessages + 4 * kCallers);
  EXPECT_EQ(after.highMessage, after.messages.back().number);
  for (const char* name : {"MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS"}) {
    const std::size_t size = name[3] == 'I' ? 3 : name[3] == 'T' ? 36 : 187;
    EXPECT_EQ(std::filesystem::file_size(base / name), after.messages.size() * size) << name;
  }
  const ProgramResult check = runProgram(KORVA_BINARY_DIR "/korvachk", {board.generated().korvaConfig},
                                         board.env(), board.hostRoot());
  EXPECT_EQ(check.exitCode, 0) << check.stdoutText;
}

}  // namespace
}  // namespace korva::test
