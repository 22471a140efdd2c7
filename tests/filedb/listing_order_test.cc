// The fast ABC order against a literal model of the small-memory sort: runs
// of 50 in fixed buffers, Shell sort, run files merged three at a time.
#include "korva/filedb/listing_order.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace korva::filedb {
namespace {

using Name = CountedString<12>;

// One record as the model moves it: its name and where it came from.
struct Rec {
  Name name;
  std::uint32_t origin;
};

bool greater(const Rec& a, const Rec& b) { return compareNames(a.name, b.name) > 0; }

// Buffers 1..c Shell-sorted with a spare buffer t, exactly as written down.
void modelShellSort(std::vector<Rec>& buf, std::size_t c) {
  std::size_t h = 1;
  do {
    h = 3 * h + 1;
  } while (h <= c);
  do {
    h /= 3;
    for (std::size_t i = h + 1; i <= c; ++i) {
      Rec t = buf[i];
      std::size_t j = i;
      while (j > h && greater(buf[j - h], t)) {
        buf[j] = buf[j - h];
        j -= h;
      }
      buf[j] = t;
    }
  } while (h != 1);
}

// Three-way merge of run "files"; ties go to the run with the smaller number.
std::vector<Rec> modelMerge(std::vector<std::vector<Rec>>& runs) {
  const std::size_t r = runs.size();
  std::vector<std::size_t> pos(r, 0);
  std::vector<bool> done(r);
  for (std::size_t k = 0; k < r; ++k) done[k] = runs[k].empty();
  std::vector<Rec> merged;
  auto doneCount = [&] { return static_cast<std::size_t>(std::count(done.begin(), done.end(), true)); };
  while (doneCount() < r) {
    std::size_t p = 0;
    while (done[p]) ++p;
    for (std::size_t k = 0; k < r; ++k)
      if (!done[k] && greater(runs[p][pos[p]], runs[k][pos[k]])) p = k;
    merged.push_back(runs[p][pos[p]]);
    if (++pos[p] == runs[p].size()) done[p] = true;
  }
  return merged;
}

std::vector<std::uint32_t> modelSortGroup(const std::vector<Name>& names) {
  std::vector<Rec> buf(51);
  std::vector<std::vector<Rec>> runs;
  std::size_t count = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    buf[++count] = Rec{names[i], static_cast<std::uint32_t>(i)};
    if (count == 50 || i + 1 == names.size()) {
      modelShellSort(buf, count);
      runs.emplace_back(buf.begin() + 1, buf.begin() + 1 + static_cast<std::ptrdiff_t>(count));
      if (runs.size() == 3) {
        auto merged = modelMerge(runs);
        runs.assign(1, std::move(merged));
      }
      count = 0;
    }
  }
  std::vector<Rec> result = runs.empty() ? std::vector<Rec>{} : modelMerge(runs);
  std::vector<std::uint32_t> order;
  for (const Rec& rec : result) order.push_back(rec.origin);
  return order;
}

std::vector<Name> randomNames(std::mt19937& rng, std::size_t n, int distinct) {
  // Few distinct names, mixed case, prefixes of one another, so that ties and
  // length-decided comparisons are common.
  static const char* kStems[] = {"A.ZIP", "AB.ZIP", "a.zip", "B.ZIP", "A", "AB", "ZZ", "\xE9T.ARJ", "A.ZI"};
  std::vector<Name> names;
  std::uniform_int_distribution<int> pick(0, distinct - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const int k = pick(rng);
    // Garbage behind the length must not influence the order.
    Name name(i % 2 ? "QQQQQQQQQQQQ" : "");
    name.assign(std::string(kStems[k % 9]) + (k >= 9 ? std::to_string(k / 9) : ""));
    names.push_back(name);
  }
  return names;
}

TEST(ListingOrder, ComparesBytesUnsignedThenLength) {
  EXPECT_LT(compareNames(Name("A.ZIP"), Name("AB.ZIP")), 0);  // '.' < 'B'
  EXPECT_LT(compareNames(Name("B.ZIP"), Name("a.zip")), 0);   // capitals first
  EXPECT_LT(compareNames(Name("AB"), Name("ABC")), 0);        // shorter first
  EXPECT_LT(compareNames(Name("Z"), Name("\x80")), 0);        // unsigned bytes
  EXPECT_EQ(compareNames(Name("SAME"), Name("SAME")), 0);
}

TEST(ListingOrder, NameKeysCompareAsTheNames) {
  // Every length (a damaged length byte reads as 12), the bytes behind the
  // length left as they were, zero bytes inside names.
  std::mt19937 rng(13);
  const std::uint8_t alphabet[] = {0x00, '.', 'A', 'B', 0x80, 0xFF};
  std::vector<std::array<std::uint8_t, 13>> fields(600);
  for (auto& field : fields) {
    for (auto& b : field) b = alphabet[rng() % 6];
    field[0] = static_cast<std::uint8_t>(rng() % 15);
  }
  for (const auto& a : fields) {
    for (const auto& b : fields) {
      const int byName = compareNames(Name::decode(a, 0), Name::decode(b, 0));
      const auto byKey = nameKeyOf(a) <=> nameKeyOf(b);
      ASSERT_EQ(byName < 0, byKey < 0);
      ASSERT_EQ(byName == 0, byKey == 0);
    }
  }
}

TEST(ListingOrder, EqualsTheSmallMemorySortOnRandomGroups) {
  std::mt19937 rng(20261220);
  const std::size_t sizes[] = {1,   2,   3,   49,  50,  51,  99,  100, 101,  149, 150,
                               151, 152, 199, 200, 201, 250, 251, 451, 1000, 1234};
  for (std::size_t n : sizes) {
    for (int distinct : {2, 5, 20, 400}) {
      for (int round = 0; round < 4; ++round) {
        const auto names = randomNames(rng, n, distinct);
        const auto expected = modelSortGroup(names);
        ASSERT_EQ(listingOrder(names), expected) << "group of " << n << " with " << distinct << " names";
      }
    }
  }
}

TEST(ListingOrder, EqualsTheSmallMemorySortOnNamesOfEveryLengthAndByte) {
  // Long shared prefixes, zero bytes that meet the padding behind shorter
  // names, and the highest byte: groups large enough to be dealt into
  // buckets character by character, down to names equal in all twelve.
  std::mt19937 rng(194);
  const std::uint8_t alphabet[] = {0x00, '.', 'A', 'B', 0xFF};
  for (std::size_t n : {47, 48, 49, 300, 3000}) {
    for (int round = 0; round < 3; ++round) {
      std::vector<Name> names;
      for (std::size_t i = 0; i < n; ++i) {
        std::string text(1 + rng() % 12, 'A');
        const std::size_t shared = rng() % (text.size() + 1);  // characters kept as 'A'
        for (std::size_t k = shared; k < text.size(); ++k) text[k] = static_cast<char>(alphabet[rng() % 5]);
        Name name(i % 3 ? "ZZZZZZZZZZZZ" : "");
        name.assign(text);
        names.push_back(name);
      }
      ASSERT_EQ(listingOrder(names), modelSortGroup(names)) << "group of " << n;
    }
  }
}

TEST(ListingOrder, ALargeGroupSortedWithACrewIsInTheSameOrder) {
  // Groups large enough to be dealt into buckets on the caller and sorted
  // on the workers: few names (long runs of equal names, ordered by run),
  // names that share their first 8 characters, and random bytes.
  std::mt19937 rng(65536);
  platform::WorkCrew crew(5);
  const std::uint8_t alphabet[] = {0x00, '.', 'A', 'B', 0xFF};
  for (int kind = 0; kind < 3; ++kind) {
    std::vector<Name> names;
    for (std::size_t i = 0; i < 120000; ++i) {
      std::string text;
      if (kind == 0) {
        text = "F" + std::to_string(rng() % 300) + ".ZIP";
      } else if (kind == 1) {
        text = "SAMEHEAD" + std::string(1 + rng() % 4, static_cast<char>(alphabet[rng() % 5]));
      } else {
        text.resize(1 + rng() % 12);
        for (char& c : text) c = static_cast<char>(rng());
      }
      Name name(i % 2 ? "QQQQQQQQQQQQ" : "");
      name.assign(text);
      names.push_back(name);
    }
    auto orderOf = [&](platform::WorkCrew* with) {
      GroupOrder group;
      for (const auto& name : names) group.add(name);
      std::vector<std::uint32_t> order;
      for (const auto& entry : group.take([&](std::uint32_t place) { return names[place]; }, with))
        order.push_back(entry.place);
      return order;
    };
    const auto alone = orderOf(nullptr);
    ASSERT_EQ(orderOf(&crew), alone) << "kind " << kind;
    // And it is the listing order: sorted, ties by run.
    for (std::size_t k = 1; k < alone.size(); ++k)
      ASSERT_LE(compareNames(names[alone[k - 1]], names[alone[k]]), 0) << "kind " << kind << " at " << k;
  }
  // A model check on one group of that size, few names.
  std::vector<Name> few = randomNames(rng, 10000, 30);
  GroupOrder group;
  for (const auto& name : few) group.add(name);
  std::vector<std::uint32_t> order;
  for (const auto& entry : group.take([&](std::uint32_t place) { return few[place]; }, &crew))
    order.push_back(entry.place);
  EXPECT_EQ(order, modelSortGroup(few));
}

TEST(ListingOrder, ShellSortIsNotStableAndTheOrderFollowsIt) {
  // Equal names within one run come out in the Shell sort's order, not in
  // listing order: the fast order must reproduce that, not a stable sort.
  std::mt19937 rng(7);
  bool sawUnstable = false;
  for (int round = 0; round < 50 && !sawUnstable; ++round) {
    const auto names = randomNames(rng, 50, 3);
    const auto order = listingOrder(names);
    for (std::size_t k = 1; k < order.size(); ++k)
      if (compareNames(names[order[k - 1]], names[order[k]]) == 0 && order[k - 1] > order[k])
        sawUnstable = true;
    ASSERT_EQ(order, modelSortGroup(names));
  }
  EXPECT_TRUE(sawUnstable);
}

TEST(ListingOrder, ResultIsSortedPermutation) {
  std::mt19937 rng(11);
  const auto names = randomNames(rng, 777, 30);
  auto order = listingOrder(names);
  for (std::size_t k = 1; k < order.size(); ++k)
    EXPECT_LE(compareNames(names[order[k - 1]], names[order[k]]), 0);
  std::sort(order.begin(), order.end());
  for (std::size_t k = 0; k < order.size(); ++k) ASSERT_EQ(order[k], k);
}

TEST(ListingOrder, NamesEqualOverTheirZeroBytesAreOrderedByLength) {
  // Damaged records: names of zero bytes, or ending in them, equal to a
  // shorter name over the padding.  The shorter must come first wherever the
  // two stood in the listing, as the small-memory sort puts them.
  std::vector<Name> names;
  for (std::size_t k = 0; k < 60; ++k) {
    const std::size_t length = (k * 7) % 13;  // 0..12, all mixed
    names.push_back(Name(std::string(length, '\0')));
    names.push_back(Name(std::string("A") + std::string(length % 3, '\0')));
  }
  const auto order = listingOrder(names);
  for (std::size_t k = 1; k < order.size(); ++k)
    EXPECT_LE(compareNames(names[order[k - 1]], names[order[k]]), 0) << "place " << k;
  EXPECT_EQ(order, modelSortGroup(names));
}

}  // namespace
}  // namespace korva::filedb
