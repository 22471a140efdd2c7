// Reading a file as a log that others append to: where a Ctrl-Z ends it and
// where it is an ordinary byte of a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/run/text_file.h"
#include "support/file_bytes.h"
#include "support/run_host.h"
#include "support/temp_dir.h"

namespace korva::test {
namespace {

std::vector<std::string> readLog(const std::string& bytes, bool asLog, bool views) {
  TempDir tmp;
  RunHost host(tmp.path());
  writeFileText(tmp / "RA.LOG", bytes);
  auto file = run::TextFile::openForReading(host.files(), "C:\\RA.LOG").orThrow("test:open");
  if (asLog) file.readAsLog();
  std::vector<std::string> lines;
  if (views) {
    std::string_view line;
    while (file.readLineView(line)) lines.emplace_back(line);
  } else {
    std::string line;
    while (file.readLine(line)) lines.push_back(line);
  }
  return lines;
}

// n lines of 40 characters, "L000 ..." upwards.
std::string lines(int n, int from = 0) {
  std::string text;
  for (int k = from; k < from + n; ++k) {
    std::string line = "L" + std::to_string(1000 + k).substr(1) + " ";
    text += line + std::string(40 - line.size(), 'x') + "\r\n";
  }
  return text;
}

TEST(LogReading, ACtrlZEndsTheTextOnlyInTheLastBlockWithNoLineEndAfterIt) {
  const std::string z(1, '\x1A');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> expected;  // the first and last lines and the count
  };
  const std::string chat = "> 08:00 RA1 Chat: hello" + z + "there\r\n";
  const std::vector<Case> cases = {
      {"a Ctrl-Z in a line early in the file", lines(5) + chat + lines(200, 5), {"L000", "L204", "206"}},
      {"a closing Ctrl-Z", lines(10) + z, {"L000", "L009", "10"}},
      {"a closing Ctrl-Z with padding up to the block",
       lines(10) + std::string(20, '\x1A'),
       {"L000", "L009", "10"}},
      {"a Ctrl-Z in the last block and a line without its end after it",
       lines(10) + z + "L999 tail",
       {"L000", "L009", "10"}},
      {"a Ctrl-Z in the last block with a whole line after it",
       lines(10) + chat + "L999 tail\r\n",
       {"L000", "L999", "12"}},
      {"a Ctrl-Z in the block before the last",
       lines(3) + z + std::string(130, 'y'),
       {"L000", std::string(1, '\x1A') + std::string(3, 'y'), "4"}},
  };
  for (const Case& c : cases)
    for (bool views : {false, true}) {
      const auto read = readLog(c.bytes, true, views);
      ASSERT_FALSE(read.empty()) << c.what;
      EXPECT_EQ(read.front().substr(0, 4), c.expected[0]) << c.what;
      EXPECT_EQ(read.back().substr(0, 4), c.expected[1]) << c.what;
      EXPECT_EQ(std::to_string(read.size()), c.expected[2]) << c.what << (views ? " (views)" : "");
    }
  // The chat line keeps its Ctrl-Z as an ordinary byte.
  const auto read = readLog(lines(5) + chat + lines(200, 5), true, false);
  EXPECT_EQ(read[5], "> 08:00 RA1 Chat: hello" + z + "there");
  // Other text files still end at their first Ctrl-Z.
  EXPECT_EQ(readLog(lines(5) + chat + lines(200, 5), false, false).size(), 6u);
}

TEST(LogReading, AnEmptyLogAndOneOfALoneCtrlZHoldNoLines) {
  EXPECT_TRUE(readLog("", true, false).empty());
  EXPECT_TRUE(readLog("\x1A", true, false).empty());
  EXPECT_TRUE(readLog("\x1A", true, true).empty());
}

}  // namespace
}  // namespace korva::test
