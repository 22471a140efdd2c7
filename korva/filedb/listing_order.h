// The order in which ABC puts the file entries of one group (the entries
// between two header lines).
//
// The order is the one of the classic small-memory sort the task has always
// used: the group is cut into runs of 50 entries in listing order, each run
// is Shell-sorted (gaps 1, 4, 13, 40), and the runs are merged three at a
// time with ties going to the earlier run.  A tie-to-the-earlier-run merge of
// sorted runs is a stable merge, so the result is exactly a stable sort of
// the concatenated Shell-sorted runs; that is how it is computed here, in
// O(n log n) instead of re-merging the growing first run every 100 entries.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "encoding/counted_string.h"
#include "platform/work_crew.h"

namespace korva::filedb {

// Byte-wise unsigned comparison over the shorter length, then the shorter
// name first; no case folding.  Negative, zero or positive.
[[nodiscard]] int compareNames(const CountedString<12>& a, const CountedString<12>& b);

// A name as integers that compare as compareNames does: characters 1 to
// 8 big-endian in `high` and 9 to 12 in `low`, padded with zero bytes, then
// the length (a zero byte behind a shorter name's end equals the padding).
struct NameKey {
  std::uint64_t high = 0;
  std::uint32_t low = 0;
  std::uint8_t length = 0;
  friend auto operator<=>(const NameKey&, const NameKey&) = default;
};
// The key of a name as a record stores it: its length byte, then 12 bytes.
[[nodiscard]] NameKey nameKeyOf(std::span<const std::uint8_t, CountedString<12>::kEncodedSize> field);

// Entries per in-memory run of the sort.
inline constexpr std::size_t kSortRunSize = 50;

// Sorts `order` (indices into names) in place with the Shell sort of one run:
// gaps 1, 4, 13, 40, ..., moving an entry only past strictly greater names.
void shellSortRun(std::span<std::uint32_t> order, std::span<const CountedString<12>> names);

// The position in the group, for every place of the sorted group: result[k]
// is the index into names of the entry that comes k-th.
[[nodiscard]] std::vector<std::uint32_t> listingOrder(std::span<const CountedString<12>> names);

// The same order built entry by entry: each name is turned into a sort key
// of 12 bytes as it is added, so a task reading an area keeps no copy of the
// names.  Names are looked at again only where two keys are equal (names
// that agree in their first 8 characters), and names equal over all their
// characters (rare) are put in the order of the runs once the sort has
// brought them together.
class GroupOrder {
 public:
  // 12 bytes: characters 9 to 12 and the length are read from the name
  // when two entries agree in their first 8 characters.
#pragma pack(push, 4)
  struct Entry {
    std::uint64_t high = 0;   // characters 1 to 8, big-endian, zero-padded
    std::uint32_t place = 0;  // the entry's place in the group, from 0
  };
#pragma pack(pop)
  using NameOf = std::function<CountedString<12>(std::uint32_t place)>;

  void reserve(std::size_t entries) { entries_.reserve(entries); }
  // Adds the next entry of the group.
  void add(const CountedString<12>& name);
  // The sort key of a name as a record stores it (its length byte, then 12
  // bytes), and the next entry added by its key: a task may make the keys
  // of many records at once, on several threads.
  [[nodiscard]] static std::uint64_t keyOf(
      std::span<const std::uint8_t, CountedString<12>::kEncodedSize> field);
  void addKey(std::uint64_t key);
  [[nodiscard]] bool empty() const { return taken_ || entries_.empty(); }
  // The entries in listing order; `nameOf` gives the name of the entry at a
  // place (asked for equal keys only).  With a crew, a large group is
  // sorted on its workers too, and `nameOf` is called from them at once.
  // The group is empty afterwards; the span is valid until the next add.
  [[nodiscard]] std::span<const Entry> take(const NameOf& nameOf, platform::WorkCrew* crew = nullptr);

 private:
  std::vector<Entry> entries_;  // its memory is kept from group to group
  bool taken_ = false;
};

}  // namespace korva::filedb
