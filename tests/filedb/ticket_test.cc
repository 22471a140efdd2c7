#include "korva/filedb/ticket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korva::filedb {
namespace {

LineReader linesOf(std::vector<std::string> lines) {
  auto shared = std::make_shared<std::vector<std::string>>(std::move(lines));
  auto at = std::make_shared<std::size_t>(0);
  return [shared, at](std::string& line) {
    if (*at >= shared->size()) return false;
    line = (*shared)[(*at)++];
    return true;
  };
}

TEST(Ticket, AreaTagAndReplacedName) {
  const auto t = readTicket(linesOf(
      {"Area nodediff", "File nodediff.a12", "Desc Weekly diff", "Replaces nodediff.*", "Replaces other.*"}));
  EXPECT_EQ(t.areaTag, "NODEDIFF");
  EXPECT_EQ(t.replacedName, "NODEDIFF.*");
}

TEST(Ticket, OnlyALineStartingWithReplacesCounts) {
  EXPECT_EQ(readTicket(linesOf({"Area X", "Desc Replaces the old one"})).replacedName, "");
  EXPECT_EQ(readTicket(linesOf({"Area X", "replaces lower.zip"})).replacedName, "");
  EXPECT_EQ(readTicket(linesOf({})).areaTag, "");
  EXPECT_EQ(readTicket(linesOf({"Area X"})).replacedName, "");
}

TEST(Ticket, UnsafeReplacedNamesAreRefused) {
  for (const char* bad :
       {"..\\CONFIG.RA", "C:CONFIG.RA", "\\RA\\USERS.BBS", "SUB/FILE.ZIP", "*", "*.*", "*.", "?*.*",
        // DOS ignores what follows a "*" in a name part, and cuts the parts
        // at 8 and 3 characters: each of these matches every name.
        "????????.???", "*X.*", "*.*;", "*.*X", "*Y.?*", "?????????.????", "*.*.ZIP", "*.???"})
    EXPECT_TRUE(refusalOfReplacedName(bad).has_value()) << bad;
  for (const char* good : {"NODEDIFF.*", "NODEDIFF.A??", "FILE.ZIP", "*.ZIP", "???????.???", "A*.*"})
    EXPECT_FALSE(refusalOfReplacedName(good).has_value()) << good;
}

TEST(Ticket, AreaDirectoryFromTheProcessorsConfiguration) {
  EXPECT_EQ(findAreaDirectory(linesOf({"AREA D:\\FILES\\NODE NODEDIFF"}), "NODEDIFF"), "D:\\FILES\\NODE\\");
  // A longer tag that starts with the wanted one is no match.
  EXPECT_EQ(
      findAreaDirectory(linesOf({"AREA D:\\FILES\\NODEDIFF NODEDIFF", "AREA D:\\FILES\\N NODE"}), "NODE"),
      "D:\\FILES\\N\\");
  // Inside the directory the tag is no whole word.
  EXPECT_EQ(findAreaDirectory(linesOf({"AREA D:\\NODEDIFF\\IN NODEDIFF"}), "NODEDIFF"), "D:\\NODEDIFF\\IN\\");
  // Case-sensitive; an empty tag matches nothing.
  EXPECT_EQ(findAreaDirectory(linesOf({"AREA D:\\FILES\\NODE nodediff"}), "NODEDIFF"), std::nullopt);
  EXPECT_EQ(findAreaDirectory(linesOf({"AREA D:\\FILES\\NODE NODEDIFF"}), ""), std::nullopt);
}

}  // namespace
}  // namespace korva::filedb
