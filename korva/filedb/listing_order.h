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

#include <cstdint>
#include <span>
#include <vector>

#include "encoding/counted_string.h"

namespace korva::filedb {

// Byte-wise unsigned comparison over the shorter length, then the shorter
// name first; no case folding.  Negative, zero or positive.
[[nodiscard]] int compareNames(const CountedString<12>& a, const CountedString<12>& b);

// Entries per in-memory run of the sort.
inline constexpr std::size_t kSortRunSize = 50;

// Sorts `order` (indices into names) in place with the Shell sort of one run:
// gaps 1, 4, 13, 40, ..., moving an entry only past strictly greater names.
void shellSortRun(std::span<std::uint32_t> order, std::span<const CountedString<12>> names);

// The position in the group, for every place of the sorted group: result[k]
// is the index into names of the entry that comes k-th.
[[nodiscard]] std::vector<std::uint32_t> listingOrder(std::span<const CountedString<12>> names);

// The same order built entry by entry: each name is turned into its sort key
// as it is added, so a task reading an area keeps no copy of the names.
class GroupOrder {
 public:
  void reserve(std::size_t entries) { items_.reserve(entries); }
  // Adds the next entry of the group, with a number the caller picks (its
  // record position).
  void add(const CountedString<12>& name, std::uint32_t number);
  [[nodiscard]] bool empty() const { return items_.empty(); }
  // The numbers of the entries in listing order; the group is then empty.
  // The span is valid until the next call.
  [[nodiscard]] std::span<const std::uint32_t> take();

 private:
  struct Item {
    std::uint64_t high = 0;
    std::uint32_t low = 0;
    std::uint32_t number = 0;
    std::uint64_t length = 0;  // the length; the sort puts the place below it
  };
  std::vector<Item> items_;
  std::vector<std::uint32_t> order_;
};

}  // namespace korva::filedb
