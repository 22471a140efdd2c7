/*
 * Exercises the table that gives names numbers, through insert, find, name and erase. Each test
 * builds its own table with a small starting size and fills it far beyond that, so lookups are
 * checked after growth. Erasing is checked in two halves, first with neighbours left in place and
 * then down to empty.
 */
#include "korva/filedb/name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korva::filedb {
namespace {

std::string nameOf(int k) { return "F" + std::to_string(k) + ".ZIP"; }

TEST(NameTable, GivesEachNameOneNumberAndFindsItThroughGrowth) {
  NameTable table(4);
  std::vector<std::uint32_t> ids;
  for (int k = 0; k < 5000; ++k) ids.push_back(table.insert(nameOf(k)));
  // Inserting a name already present returns its first number, and the count on the next line
  // stays at 5000.
  EXPECT_EQ(table.insert(nameOf(17)), ids[17]);
  EXPECT_EQ(table.numbers(), 5000u);
  for (int k = 0; k < 5000; ++k) {
    ASSERT_EQ(table.find(nameOf(k)), ids[k]) << nameOf(k);
    EXPECT_EQ(table.name(ids[k]), nameOf(k));
  }
  for (int k = 5000; k < 10000; ++k) EXPECT_EQ(table.find(nameOf(k)), NameTable::kAbsent) << nameOf(k);
}

TEST(NameTable, LetterCaseAndLengthMatter) {
  NameTable table(8);
  const auto id = table.insert("FILE.ZIP");
  EXPECT_EQ(table.find("FILE.ZIP"), id);
  EXPECT_EQ(table.find("file.zip"), NameTable::kAbsent);
  EXPECT_EQ(table.find("FILE.ZI"), NameTable::kAbsent);
  EXPECT_EQ(table.find(""), NameTable::kAbsent);
  const auto empty = table.insert("");
  EXPECT_EQ(table.find(""), empty);
  EXPECT_NE(empty, id);
}

TEST(NameTable, ANameTakenOutIsNotFoundWhileItsNeighboursStay) {
  NameTable table(16);
  for (int k = 0; k < 1000; ++k) (void)table.insert(nameOf(k));
  for (int k = 0; k < 1000; k += 2) table.erase(nameOf(k));
  EXPECT_FALSE(table.empty());
  for (int k = 0; k < 1000; ++k)
    EXPECT_EQ(table.find(nameOf(k)) == NameTable::kAbsent, k % 2 == 0) << nameOf(k);
  for (int k = 1; k < 1000; k += 2) table.erase(nameOf(k));
  EXPECT_TRUE(table.empty());
  // Names taken out can come back under a new number and are found again
  // after the table grows over the emptied slots.
  const auto again = table.insert(nameOf(3));
  // A thousand names were numbered before, and erasing gives no number back, so the returning name
  // gets 1000 although the table was empty.
  EXPECT_EQ(again, 1000u);
  for (int k = 2000; k < 4000; ++k) (void)table.insert(nameOf(k));
  EXPECT_EQ(table.find(nameOf(3)), again);
  EXPECT_EQ(table.find(nameOf(5)), NameTable::kAbsent);
}

}  // namespace
}  // namespace korva::filedb
