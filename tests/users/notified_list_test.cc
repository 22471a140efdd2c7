// The users-notified file as the notices keep it beside other runs: names
// another run appended are seen at the next refresh, a last line without a
// line end is ended before a name is appended, and the part of a name that
// a dying append left is taken out again.  The pending notice file.
#include "korva/users/notified_list.h"

#include <gtest/gtest.h>

#include "korva/run/run_context.h"
#include "korva/users/pending_notice.h"
#include "support/board_run.h"
#include "support/file_bytes.h"

namespace korva::users {
namespace {

struct ListBoard : test::BoardRun {
  ListBoard() : platform_(platform()), ctx(platform_) {}
  std::filesystem::path host(const std::string& name) const {
    return hostPath(board.generated().systemPath + name);
  }
  std::string dos(const std::string& name) const { return board.generated().systemPath + name; }
  platform::Platform platform_;
  run::RunContext ctx;
};

TEST(NotifiedList, AMissingFileIsMadeEmptyAndNamesAppendedAreListed) {
  ListBoard b;
  NotifiedList list(b.ctx, b.dos("korva.ul"));
  list.refresh();
  EXPECT_EQ(test::readFileText(b.host("korva.ul")), "");
  list.append("Ann Able");
  EXPECT_TRUE(list.contains("Ann Able"));
  EXPECT_FALSE(list.contains("ann able"));
  EXPECT_EQ(test::readFileText(b.host("korva.ul")), "Ann Able\r\n");
}

TEST(NotifiedList, WhatAnotherRunAppendedIsSeenAtTheNextRefresh) {
  ListBoard b;
  test::writeFileText(b.host("korva.ul"), "Ann Able\r\n");
  NotifiedList list(b.ctx, b.dos("korva.ul"));
  list.refresh();
  test::writeFileText(b.host("korva.ul"), "Ann Able\r\nBob Baker\nCy Cole\r\n");
  EXPECT_FALSE(list.contains("Bob Baker"));
  list.refresh();
  EXPECT_TRUE(list.contains("Bob Baker"));
  EXPECT_TRUE(list.contains("Cy Cole"));
  // Emptied for a new log by another run and begun again.
  test::writeFileText(b.host("korva.ul"), "Di Dow\r\n");
  list.refresh();
  EXPECT_TRUE(list.contains("Di Dow"));
  EXPECT_FALSE(list.contains("Ann Able"));
  // Reading stops at a Ctrl-Z, as for every text file.
  test::writeFileText(b.host("korva.ul"), std::string("Di Dow\r\nEd\x1A"
                                                      "Fay\r\n"));
  list.refresh();
  EXPECT_TRUE(list.contains("Ed"));
  EXPECT_FALSE(list.contains("Fay"));
}

TEST(NotifiedList, ALastLineWithoutALineEndCountsAndIsEndedBeforeTheNextName) {
  ListBoard b;
  test::writeFileText(b.host("korva.ul"), "Ann Able\r\nBob Baker");
  NotifiedList list(b.ctx, b.dos("korva.ul"));
  list.refresh();
  EXPECT_TRUE(list.contains("Bob Baker"));
  list.append("Cy Cole");
  EXPECT_EQ(test::readFileText(b.host("korva.ul")), "Ann Able\r\nBob Baker\r\nCy Cole\r\n");
  EXPECT_TRUE(list.contains("Bob Baker"));
}

// "Bob B" is what a run that died appending "Bob Baker" left; it is taken
// out, so that it never stands for a caller of that name.  A last line that
// is not a part of the name is the sysop's and stays.
TEST(NotifiedList, ThePartOfANameADyingAppendLeftIsTakenOut) {
  ListBoard b;
  test::writeFileText(b.host("korva.ul"), "Ann Able\r\nBob B");
  NotifiedList list(b.ctx, b.dos("korva.ul"));
  list.refresh();
  list.dropCutShort("Cy Cole");
  EXPECT_EQ(test::readFileText(b.host("korva.ul")), "Ann Able\r\nBob B");
  list.dropCutShort("Bob Baker");
  EXPECT_EQ(test::readFileText(b.host("korva.ul")), "Ann Able\r\n");
  EXPECT_FALSE(list.contains("Bob B"));
  list.append("Bob Baker");
  EXPECT_EQ(test::readFileText(b.host("korva.ul")), "Ann Able\r\nBob Baker\r\n");
}

TEST(PendingNotice, WrittenReadAndClearedAndADamagedOneIsDropped) {
  ListBoard b;
  const std::string path = b.dos("korva.ulp");
  EXPECT_FALSE(readPendingNotice(b.ctx, path));
  writePendingNotice(b.ctx, path, {513, "Ann Able"});
  EXPECT_EQ(test::readFileText(b.host("korva.ulp")), "513\r\nAnn Able\r\n");
  const auto read = readPendingNotice(b.ctx, path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->number, 513);
  EXPECT_EQ(read->name, "Ann Able");
  clearPendingNotice(b.ctx, path);
  EXPECT_FALSE(std::filesystem::exists(b.host("korva.ulp")));
  clearPendingNotice(b.ctx, path);  // no file: nothing to do
  for (const char* damaged :
       {"513\r\nAnn Ab", "", "x13\r\nAnn Able\r\n", "513\r\n\r\n", "70000\r\nAnn\r\n"}) {
    SCOPED_TRACE(damaged);
    test::writeFileText(b.host("korva.ulp"), damaged);
    EXPECT_FALSE(readPendingNotice(b.ctx, path));
    EXPECT_FALSE(std::filesystem::exists(b.host("korva.ulp")));
  }
}

}  // namespace
}  // namespace korva::users
