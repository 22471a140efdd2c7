// A header file cut inside its last record, as a crash during an append or
// a damaged disk leaves it: every task that reads the file's records ends
// its run normally.  Tasks that rebuild the area skip it with a "!" line;
// tasks that read or change records in place pass over the piece, which
// stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/board_run.h"

namespace korva::test {
namespace {

constexpr std::size_t kCut = 100;  // bytes taken from the last record

TEST(CutHeaderFile, EveryTaskPassesOverThePieceOrSkipsTheArea) {
  struct Case {
    std::string keyword;
    std::string logged;  // a line the run logs ("" = only that it ran)
  };
  const std::string notWhole =
      "Area #1: header file C:\\RA\\FDB\\HDR\\FDB1.HDR is not a whole number of 194-byte records, skipping";
  const std::vector<Case> cases = {
      {"ABC", "! (ABC) " + notWhole},
      {"PACK", "! (PACK) " + notWhole},
      {"KILLHEAD", "! (KILLHEAD) " + notWhole},
      {"ADDHEAD", "! (ADDHEAD) " + notWhole},
      {"ADDMSNG", "! (ADDMSNG) " + notWhole},
      {"IMPORTALL", "! (ADDMSNG) " + notWhole},
      {"KILLORP", ""},
      {"XDAYS", ""},
      {"COMMENT", ""},
      {"DLCOUNT", ""},
      {"FILERPT", ""},
      {"ALLFILE1", ""},
      {"BAK", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    BoardRun r;
    const auto header = r.hostPath("C:\\RA\\FDB\\HDR\\FDB1.HDR");
    std::string bytes = readFileText(header);
    ASSERT_GT(bytes.size(), 194u * 3);
    bytes.resize(bytes.size() - kCut);
    writeFileText(header, bytes);
    const std::string piece = bytes.substr(bytes.size() / 194 * 194);

    EXPECT_EQ(r.run({c.keyword}), 0);
    EXPECT_FALSE(std::filesystem::exists(r.board.hostRoot() / "KORVA.ERR"));
    const auto lines = r.korvaLogLines();
    EXPECT_FALSE(anyLineHas(lines, "Runtime error"));
    if (!c.logged.empty()) {
      EXPECT_TRUE(anyLineHas(lines, c.logged)) << c.logged;
    }
    EXPECT_TRUE(anyLineHas(lines, "Down On"));
    const std::string after = readFileText(header);
    ASSERT_EQ(after.size(), bytes.size());
    EXPECT_EQ(after.substr(after.size() - piece.size()), piece);
  }
}

}  // namespace
}  // namespace korva::test
