/*
 * Checks how a log line is recognised as a sent file and how the directory found in it is compared
 * with a path. A table feeds parseTransferLine single lines together with a mode and a request
 * flag. updateRequestFlag is run over a sequence of lines instead, because what a line does can
 * depend on the flag left by the one before. The last tests tie pathEndsWithDirectory to
 * directoryEndings: one decides a match, the other lists the suffixes that would match.
 */
#include "korva/filedb/transfer_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace korva::filedb {
namespace {

// One log line, the two inputs that go with it and the result expected. The last three fields are
// compared only if matches is true.
struct Case {
  const char* line;
  bool fileRequests;
  bool flag;
  bool matches;
  const char* name;
  // Without drive and leading backslash: C:\FILES\UTIL\X.ZIP gives FILES\UTIL\, and
  // C:\-DRIVE\BIG\FILE.ZIP gives just BIG\.
  const char* directory;
  bool byName;
};

TEST(TransferLine, FormsInTheirOrder) {
  const Case cases[] = {
      {"+ 15-Jun 12:01:02 Download [Zmodem] C:\\FILES\\UTIL\\PKZ204G.EXE   ", false, false, true,
       "PKZ204G.EXE", "FILES\\UTIL\\", false},
      // FREQCOUNT does not read RemoteAccess's download lines.
      {"+ 15-Jun 12:01:02 Download [Zmodem] C:\\FILES\\UTIL\\PKZ204G.EXE", true, false, false, "", "", false},
      {"  15 Jun 12:00:01  Sent D:\\FILES\\NODE\\NODEDIFF.A12; 1234 bytes", true, true, true, "NODEDIFF.A12",
       "FILES\\NODE\\", false},
      // Without a file request before it, "Sent " is no transfer.
      {"  15 Jun 12:00:01  Sent D:\\FILES\\NODE\\NODEDIFF.A12; 1234 bytes", true, false, false, "", "",
       false},
      {"  15 Jun 12:00:01  Sent C:\\-DRIVE\\BIG\\FILE.ZIP", true, true, true, "FILE.ZIP", "BIG\\", false},
      {"* 15 Jun 12:00 BinkP-SEND: nodediff.a12, 1234 bytes", false, false, true, "nodediff.a12", "", true},
      {"* 15 Jun 12:00 Sent-Z C:\\FILES\\UTIL\\X.ZIP  ", false, false, true, "X.ZIP", "FILES\\UTIL\\", false},
      {"+ 15-Jun 12:01:02 Upload [Zmodem] C:\\FILES\\UTIL\\UP.ZIP", false, false, false, "", "", false},
      {"+ 15-Jun 12:01:02 download [Zmodem] C:\\FILES\\X.ZIP", false, false, false, "", "", false},
      {"+ 15-Jun Download [Zmodem] C:\\F\\AVERYLONGFILENAME.ZIP", false, false, true, "AVERYLONGFIL", "F\\",
       false},
      // A line that names no file is no transfer (it would raise a header
      // line's counter, whose name is empty too).
      {"Download [", false, false, false, "", "", false},
      {"+ 15-Jun 12:01:02 Download [Zmodem] C:\\FILES\\UTIL\\", false, false, false, "", "", false},
      {"* 15 Jun 12:00 BinkP-SEND: , 1234 bytes", true, false, false, "", "", false},
      {"  Sent C:\\FILES\\UTIL\\; 12 bytes", true, true, false, "", "", false},
  };
  for (const auto& c : cases) {
    const auto sent = parseTransferLine(c.line, c.fileRequests, c.flag);
    ASSERT_EQ(sent.has_value(), c.matches) << c.line;
    // A row that expects no transfer is done here, as there is no result to look into.
    if (!sent) continue;
    EXPECT_EQ(sent->name, c.name) << c.line;
    EXPECT_EQ(sent->directory, c.directory) << c.line;
    EXPECT_EQ(sent->byName, c.byName) << c.line;
  }
}

// A line with "FREQ" sets the flag, a "Sent" line leaves it as it was, and other lines clear it.
// So the same "Sent X.ZIP" ends with true before the session's end and with false after it.
TEST(TransferLine, RequestFlagFollowsTheLines) {
  bool flag = false;
  updateRequestFlag("  FREQ from 1:2/3", flag);
  EXPECT_TRUE(flag);
  updateRequestFlag("  Sent X.ZIP", flag);  // "Sent" without "FREQ" keeps it
  EXPECT_TRUE(flag);
  updateRequestFlag("  Session ended", flag);
  EXPECT_FALSE(flag);
  updateRequestFlag("  Sent X.ZIP", flag);
  EXPECT_FALSE(flag);
  updateRequestFlag("  freq in small letters", flag);
  EXPECT_FALSE(flag);
}

TEST(TransferLine, DirectoryMatchesAtAComponentBoundary) {
  EXPECT_TRUE(pathEndsWithDirectory("C:\\FILES\\UTIL\\", "FILES\\UTIL\\"));
  EXPECT_TRUE(pathEndsWithDirectory("FILES\\UTIL\\", "FILES\\UTIL\\"));
  EXPECT_FALSE(pathEndsWithDirectory("C:\\BBSFILES\\UTIL\\", "FILES\\UTIL\\"));
  EXPECT_FALSE(pathEndsWithDirectory("C:\\FILES\\UTIL\\OLD\\", "FILES\\UTIL\\"));
  EXPECT_FALSE(pathEndsWithDirectory("C:\\FILES\\UTIL\\", ""));
  EXPECT_FALSE(pathEndsWithDirectory("C:\\FILES\\UTIL\\", "files\\util\\"));
}

// The endings listed for a path are exactly the suffixes the match accepts.
TEST(TransferLine, DirectoryEndingsAreTheSuffixesThatMatch) {
  for (std::string_view path :
       {"C:\\FILES\\UTIL\\", "FILES\\UTIL\\", "D:UTIL\\", "\\", "C:\\A\\\\B\\", "X"}) {
    const auto endings = directoryEndings(path);
    // Stops before path.size(), so the empty suffix is not tried here; the test above covers it.
    for (std::size_t at = 0; at < path.size(); ++at) {
      const std::string_view suffix = path.substr(at);
      const bool listed = std::find(endings.begin(), endings.end(), suffix) != endings.end();
      EXPECT_EQ(listed, pathEndsWithDirectory(path, suffix)) << path << " / " << suffix;
    }
  }
  // Longest first, and each backslash gives two endings, one starting at it and one just behind
  // it, except the last, which has nothing behind it.
  EXPECT_THAT(directoryEndings("C:\\FILES\\UTIL\\"),
              ::testing::ElementsAre("C:\\FILES\\UTIL\\", "\\FILES\\UTIL\\", "FILES\\UTIL\\", "\\UTIL\\",
                                     "UTIL\\", "\\"));
}

}  // namespace
}  // namespace korva::filedb
