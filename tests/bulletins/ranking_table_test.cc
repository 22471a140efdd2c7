// The ranking store: which names it keeps, the exchange sort with its tie
// order, and the ranked table it prints.
#include "korva/bulletins/ranking_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace korva::bulletins {
namespace {

// Checks the ranking store from two sides: entry by entry, where the place a name landed in
// matters, and through the printed table, where the rank order matters. Small cases pin single
// rules with hand-picked values. Two larger ones feed the same inserts to the store and to a plain
// reference model and compare the results position by position. The collector here walks the
// entries in storage order and leaves out those with an empty name, so it also works on a table
// that is partly filled or unsorted.
std::vector<std::pair<std::string, std::int32_t>> filled(const RankingTable& t) {
  std::vector<std::pair<std::string, std::int32_t>> out;
  for (std::size_t i = 0; i < RankingTable::kEntries; ++i)
    if (!t.entry(i).name.empty()) out.emplace_back(t.entry(i).name.text(), t.entry(i).value);
  return out;
}

// The rows of the printed table: names in rank order.
std::vector<std::string> printedNames(const RankingTable& t, std::size_t lines) {
  std::vector<std::string> names;
  const auto table = t.tableLines("Files", lines);
  // Rows start after the top border, the heading and the separator; the bound i + 1 leaves out the
  // bottom border.
  for (std::size_t i = 3; i + 1 < table.size(); ++i) {
    // Five blanks, a bar, a 10-wide rank with a blank before it, a bar and a blank put the name at
    // offset 19. The 36 bytes are a name of up to 35 characters and one blank.
    std::string name = table[i].plain.substr(19, 36);
    // For an all-blank cell the search gives npos, and npos + 1 is 0, so the whole string is
    // erased.
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

TEST(RankingTable, TopKeepsTheHundredGreatestAndAnEqualValueDoesNotDisplace) {
  RankingTable t;
  for (int i = 0; i < 150; ++i) t.insertTop("U" + std::to_string(i), i);
  // The count covers every insert call, also those whose value replaced nothing.
  EXPECT_EQ(t.insertedCount(), 150u);
  auto kept = filled(t);
  ASSERT_EQ(kept.size(), 100u);
  for (const auto& [name, value] : kept) EXPECT_GE(value, 50) << name;

  t.insertTop("Equal", 50);  // equal to the smallest kept value
  for (const auto& [name, value] : filled(t)) EXPECT_NE(name, "Equal");
  // U100..U149 took entries 1 to 50 (values 0 to 49), so the smallest kept
  // value, 50, is U50 in entry 51.
  EXPECT_EQ(t.entry(0).name.text(), "U100");
  EXPECT_EQ(t.entry(50).name.text(), "U50");
  // 51 beats the smallest kept value, 50, so it takes over that very entry instead of being
  // appended.
  t.insertTop("Bigger", 51);
  EXPECT_EQ(t.entry(50).name.text(), "Bigger");
}

TEST(RankingTable, ReplacesTheFirstOfSeveralEntriesSharingTheSmallestValue) {
  RankingTable t;
  // Even entries get 5 and odd ones 9, so 50 entries share the smallest value and only their
  // position can decide which one goes.
  for (int i = 0; i < 100; ++i) t.insertTop("U" + std::to_string(i), i % 2 == 0 ? 5 : 9);
  t.insertTop("New", 6);
  EXPECT_EQ(t.entry(0).name.text(), "New");  // entry 1 held the first 5
  t.insertTop("Next", 6);
  EXPECT_EQ(t.entry(2).name.text(), "Next");  // then entry 3
}

TEST(RankingTable, LowKeepsTheSmallestAndReplacesTheFirstGreatest) {
  RankingTable t;
  // Entries 1, 4, 7 and so on up to 97 hold 40, so index 1 is the first of the greatest.
  for (int i = 0; i < 100; ++i) t.insertLow("U" + std::to_string(i), i % 3 == 1 ? 40 : 1);
  t.insertLow("Small", 2);
  EXPECT_EQ(t.entry(1).name.text(), "Small");
  t.insertLow("Same", 40);  // not smaller than the greatest kept: dropped
  for (const auto& [name, value] : filled(t)) EXPECT_NE(name, "Same");
  EXPECT_EQ(t.insertedCount(), 102u);
}

TEST(RankingTable, TopSortOrdersTiesAsTheExchangeSortLeavesThem) {
  // A=2 B=1 C=2 D=3: the exchange sort gives D C A B; a stable sort would
  // give D A C B.
  RankingTable t;
  t.insertTop("A", 2);
  t.insertTop("B", 1);
  t.insertTop("C", 2);
  t.insertTop("D", 3);
  // On plain pairs: D swaps with A, giving D B C A; C swaps with B, giving D C B A; then A swaps
  // with B, giving D C A B. The long first swap is what carries A behind C.
  t.sortTop();
  EXPECT_EQ(printedNames(t, 100), (std::vector<std::string>{"D", "C", "A", "B"}));
}

// The exchange sort as the bulletins define it, on plain pairs.
void exchangeSort(std::vector<std::pair<std::string, std::int32_t>>& e, bool top) {
  // Writing the bound as i + 1 keeps an empty vector from wrapping size() - 1 around. The strict
  // comparisons never swap equal values directly.
  for (std::size_t i = 0; i + 1 < e.size(); ++i)
    for (std::size_t j = i + 1; j < e.size(); ++j)
      if (top ? e[j].second > e[i].second : e[j].second < e[i].second) std::swap(e[i], e[j]);
}

TEST(RankingTable, SortsOfAFullTableWithManyTiesFollowTheExchangeProcedure) {
  for (bool top : {true, false}) {
    RankingTable t;
    std::vector<std::pair<std::string, std::int32_t>> reference;
    for (int i = 0; i < 100; ++i) {
      // 37 leaves 2 when divided by 7, so the values run -3, -1, 1, 3, -2, 0, 2 and repeat.
      const std::int32_t value = (i * 37) % 7 - 3;  // many ties, negatives
      t.insert(top ? Ranking::kTop : Ranking::kLow, "N" + std::to_string(i), value);
      reference.emplace_back("N" + std::to_string(i), value);
    }
    t.sort(top ? Ranking::kTop : Ranking::kLow);
    exchangeSort(reference, top);
    EXPECT_EQ(filled(t), reference) << (top ? "top" : "low");
  }
}

// The insert rule as the bulletins define it, searching all 100 entries on
// every insert.
void referenceInsert(std::vector<std::pair<std::string, std::int32_t>>& e, std::size_t& count,
                     const std::string& name, std::int32_t value, bool top) {
  // The count grows on every call, but the first 100 calls fill slots in order without comparing.
  // The vector must already have 100 elements.
  if (count++ < 100) {
    e[count - 1] = {name, value};
    return;
  }
  // Starting at 0 and moving only on a strict comparison picks the first of several equal
  // extremes.
  std::size_t k = 0;
  for (std::size_t i = 1; i < 100; ++i)
    if (top ? e[i].second < e[k].second : e[i].second > e[k].second) k = i;
  if (top ? value > e[k].second : value < e[k].second) e[k] = {name, value};
}

TEST(RankingTable, ManyInsertsKeepExactlyWhatTheFullSearchKeeps) {
  for (bool top : {true, false}) {
    RankingTable t;
    std::vector<std::pair<std::string, std::int32_t>> reference(100, {"", 0});
    std::size_t count = 0;
    // A fixed seed makes a failing sequence repeatable; the unsigned multiplication wraps by
    // definition.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The cast comes before the subtraction, as an unsigned result below 250 would wrap. Values
      // run from -250 to 249.
      const auto value = static_cast<std::int32_t>((seed >> 16) % 500) - 250;  // many ties
      const std::string name = "N" + std::to_string(i);
      t.insert(top ? Ranking::kTop : Ranking::kLow, name, value);
      referenceInsert(reference, count, name, value, top);
    }
    std::vector<std::pair<std::string, std::int32_t>> held;
    for (std::size_t i = 0; i < RankingTable::kEntries; ++i)
      held.emplace_back(t.entry(i).name.text(), t.entry(i).value);
    EXPECT_EQ(held, reference) << (top ? "top" : "low");
  }
}

TEST(RankingTable, LowSortPutsEmptyEntriesFirstButPrintsOnlyFilledOnes) {
  RankingTable t;
  t.insertLow("Nine", 9);
  t.insertLow("Zero", 0);
  t.insertLow("Minus", -4);
  t.sortLow();
  EXPECT_EQ(t.entry(0).name.text(), "Minus");
  // Empty entries count as 0 and tie with Zero, so either may stand here.
  EXPECT_TRUE(t.entry(1).name.empty() || t.entry(1).name.text() == "Zero");
  EXPECT_TRUE(t.entry(99).name.text() == "Nine");
  EXPECT_EQ(printedNames(t, 100), (std::vector<std::string>{"Minus", "Zero", "Nine"}));
}

TEST(RankingTable, PrintsAtMostTheWantedLinesAndNeverMoreThanAHundred) {
  RankingTable t;
  // Values fall from 1000, so U0 to U99 fill the table and the last 20 are too small to enter.
  for (int i = 0; i < 120; ++i) t.insertTop("U" + std::to_string(i), 1000 - i);
  t.sortTop();
  EXPECT_EQ(t.tableLines("Files", 0).size(), 4u);  // borders and heading only
  EXPECT_EQ(t.tableLines("Files", 10).size(), 14u);
  EXPECT_EQ(t.tableLines("Files", 250).size(), 104u);
  const auto lines = t.tableLines("Files", 3);
  EXPECT_EQ(lines[3].plain,
            "     \xBA 1         \xBA U0                                  \xBA 1000      \xBA");
  EXPECT_EQ(lines[5].plain.substr(0, 18), "     \xBA 3         \xBA");
}

TEST(RankingTable, NamesAreCutToThirtyFiveCharacters) {
  RankingTable t;
  t.insertTop(std::string(40, 'x'), 1);
  EXPECT_EQ(t.entry(0).name.text(), std::string(35, 'x'));
  EXPECT_EQ(t.tableLines("Files", 1)[3].plain.substr(19, 36), std::string(35, 'x') + " ");
}

TEST(RankingTable, ResetEmptiesEveryEntry) {
  RankingTable t;
  for (int i = 0; i < 130; ++i) t.insertTop("U", i);
  t.reset();
  EXPECT_EQ(t.insertedCount(), 0u);
  EXPECT_TRUE(filled(t).empty());
  // A negative value would lose against an empty entry's 0, so it gets in only if the reset also
  // returns the table to filling entries in order.
  t.insertTop("A", -1);
  EXPECT_EQ(t.entry(0).name.text(), "A");
}

}  // namespace
}  // namespace korva::bulletins
