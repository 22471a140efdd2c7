#include "korva/filedb/listing_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace korva::filedb {

int compareNames(const CountedString<12>& a, const CountedString<12>& b) {
  const std::size_t la = a.length();
  const std::size_t lb = b.length();
  const int c = std::memcmp(a.raw().data() + 1, b.raw().data() + 1, std::min(la, lb));
  if (c != 0) return c;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

namespace {

template <class T, class Greater>
void shellSort(std::span<T> order, Greater greater) {
  const std::size_t c = order.size();
  if (c < 2) return;
  std::size_t h = 1;
  while (h <= c) h = 3 * h + 1;
  do {
    h /= 3;
    // 1-based i and j as in the run's buffers; order[j - 1] is buffer j.
    for (std::size_t i = h + 1; i <= c; ++i) {
      const T t = order[i - 1];
      std::size_t j = i;
      while (j > h && greater(order[j - h - 1], t)) {
        order[j - 1] = order[j - h - 1];
        j -= h;
      }
      order[j - 1] = t;
    }
  } while (h != 1);
}

}  // namespace

void shellSortRun(std::span<std::uint32_t> order, std::span<const CountedString<12>> names) {
  shellSort(order, [&](std::uint32_t a, std::uint32_t b) { return compareNames(names[a], names[b]) > 0; });
}

std::vector<std::uint32_t> listingOrder(std::span<const CountedString<12>> names) {
  GroupOrder group;
  group.reserve(names.size());
  for (const auto& name : names) group.add(name);
  std::vector<std::uint32_t> out;
  out.reserve(names.size());
  for (const auto& entry : group.take([&](std::uint32_t place) { return names[place]; }))
    out.push_back(entry.place);
  return out;
}

// A name as two integers that compare as compareNames does over the
// characters: big-endian, padded with zero bytes.  Names equal so are
// ordered by their lengths (a zero byte behind the shorter name's end equals
// the padding), and names equal in length as well by their places in the
// sequence of Shell-sorted runs: first by run, then by the place the Shell
// sort gave them within it.
void GroupOrder::add(const CountedString<12>& name) {
  if (taken_) {
    entries_.clear();
    taken_ = false;
  }
  std::array<std::uint8_t, 12> bytes{};
  std::copy_n(name.raw().begin() + 1, name.length(), bytes.begin());
  Entry entry;
  for (std::size_t i = 0; i < 8; ++i) entry.high = entry.high << 8 | bytes[i];
  for (std::size_t i = 8; i < 12; ++i) entry.low = entry.low << 8 | bytes[i];
  entry.place = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back(entry);
}

std::span<const GroupOrder::Entry> GroupOrder::take(const NameOf& nameOf) {
  const auto sameCharacters = [](const Entry& a, const Entry& b) {
    return a.high == b.high && a.low == b.low;
  };
  std::sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    const std::size_t la = nameOf(a.place).length();
    const std::size_t lb = nameOf(b.place).length();
    if (la != lb) return la < lb;
    return a.place < b.place;
  });
  // Equal names: in the order of the Shell-sorted runs.
  std::vector<std::uint32_t> runOrder;
  std::vector<CountedString<12>> runNames;
  std::vector<std::uint8_t> placeInRun(kSortRunSize);
  std::uint32_t sortedRun = UINT32_MAX;
  for (std::size_t first = 0; first < entries_.size();) {
    std::size_t last = first + 1;
    const std::size_t length = last < entries_.size() && sameCharacters(entries_[first], entries_[last])
                                   ? nameOf(entries_[first].place).length()
                                   : 0;
    while (last < entries_.size() && sameCharacters(entries_[first], entries_[last]) &&
           nameOf(entries_[last].place).length() == length)
      ++last;
    if (last - first > 1) {
      // Shell-sort each run concerned once; the entries are in ascending
      // place order, so the runs come one after the other.
      auto key = [&](const Entry& e) {
        const std::uint32_t run = e.place / kSortRunSize;
        if (run != sortedRun) {
          const std::uint32_t start = run * static_cast<std::uint32_t>(kSortRunSize);
          const std::size_t n = std::min<std::size_t>(kSortRunSize, entries_.size() - start);
          runNames.clear();
          for (std::uint32_t k = 0; k < n; ++k) runNames.push_back(nameOf(start + k));
          runOrder.resize(n);
          std::iota(runOrder.begin(), runOrder.end(), 0u);
          shellSortRun(runOrder, runNames);
          for (std::size_t k = 0; k < n; ++k) placeInRun[runOrder[k]] = static_cast<std::uint8_t>(k);
          sortedRun = run;
        }
        return std::uint64_t{run} << 8 | placeInRun[e.place % kSortRunSize];
      };
      std::vector<std::pair<std::uint64_t, Entry>> tied;
      tied.reserve(last - first);
      for (std::size_t k = first; k < last; ++k) tied.emplace_back(key(entries_[k]), entries_[k]);
      std::sort(tied.begin(), tied.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t k = first; k < last; ++k) entries_[k] = tied[k - first].second;
    }
    first = last;
  }
  taken_ = true;
  return entries_;
}

}  // namespace korva::filedb
