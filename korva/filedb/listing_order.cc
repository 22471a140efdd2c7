#include "korva/filedb/listing_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <utility>

namespace korva::filedb {

int compareNames(const CountedString<12>& a, const CountedString<12>& b) {
  const std::size_t la = a.length();
  const std::size_t lb = b.length();
  const int c = std::memcmp(a.raw().data() + 1, b.raw().data() + 1, std::min(la, lb));
  if (c != 0) return c;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

NameKey nameKeyOf(std::span<const std::uint8_t, CountedString<12>::kEncodedSize> field) {
  const std::size_t n = std::min<std::size_t>(field[0], 12);
  std::uint64_t high = 0;
  for (std::size_t i = 1; i <= 8; ++i) high = high << 8 | field[i];
  std::uint32_t low = 0;
  for (std::size_t i = 9; i <= 12; ++i) low = low << 8 | field[i];
  // Only the first n characters count.
  high &= n >= 8 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> (8 * n));
  low &= n >= 12 ? ~std::uint32_t{0} : n <= 8 ? 0 : ~(~std::uint32_t{0} >> (8 * (n - 8)));
  return {high, low, static_cast<std::uint8_t>(n)};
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

void GroupOrder::add(const CountedString<12>& name) { addKey(keyOf(name.raw())); }

// A name's first 8 characters as an integer that compares as compareNames
// does over them: big-endian, padded with zero bytes.  Names whose keys are
// equal are ordered by the rest of their characters, then by their
// lengths (a zero byte behind the shorter name's end equals the padding),
// and names equal in all as well by their places in the sequence of
// Shell-sorted runs: first by run, then by the place the Shell sort gave
// them within it.
std::uint64_t GroupOrder::keyOf(std::span<const std::uint8_t, CountedString<12>::kEncodedSize> field) {
  return nameKeyOf(field).high;
}

void GroupOrder::addKey(std::uint64_t key) {
  if (taken_) {
    entries_.clear();
    taken_ = false;
  }
  entries_.push_back({key, static_cast<std::uint32_t>(entries_.size())});
}

namespace {

using Entry = GroupOrder::Entry;

static_assert(sizeof(Entry) == 12);

// Character d (from 0, below 8) of an entry's name: `high` holds the first
// 8, the first the most significant byte.
constexpr std::size_t kKeyBytes = 8;
inline unsigned characterOf(const Entry& e, std::size_t d) {
  return static_cast<unsigned>(e.high >> (56 - 8 * d)) & 0xFF;
}

// Buckets smaller than this are left to the comparison sort.
constexpr std::size_t kSmallBucket = 48;

// Deals [first, last), whose entries agree in their first d characters,
// into 256 buckets by character d, in place; `count` gets the size of each
// bucket.
void dealByCharacter(Entry* first, Entry* last, std::size_t d, std::array<std::uint32_t, 256>& count) {
  count.fill(0);
  for (Entry* e = first; e != last; ++e) ++count[characterOf(*e, d)];
  std::array<std::uint32_t, 256> next{};
  std::array<std::uint32_t, 256> end{};
  std::uint32_t at = 0;
  for (std::size_t b = 0; b < 256; ++b) {
    next[b] = at;
    at += count[b];
    end[b] = at;
  }
  for (std::size_t b = 0; b < 256; ++b) {
    while (next[b] < end[b]) {
      Entry e = first[next[b]];
      unsigned c = characterOf(e, d);
      while (c != b) {
        std::swap(e, first[next[c]++]);
        c = characterOf(e, d);
      }
      first[next[b]++] = e;
    }
  }
}

// Whether every entry of [first, last) has the same character d.
bool sameCharacter(const Entry* first, const Entry* last, std::size_t d) {
  const unsigned c = characterOf(*first, d);
  return std::all_of(first, last, [&](const Entry& e) { return characterOf(e, d) == c; });
}

// Sorts [first, last), whose entries agree in their first d characters, in
// the order of `less`, which orders by the characters first: the entries
// are dealt into 256 buckets by character d in place, and each bucket is
// sorted the same way by the next character, down to small buckets or the
// end of the keys, where `less` sorts (it also orders the names that agree
// in the first 8 characters).  The result is the one a comparison sort by `less`
// gives, with far fewer comparisons.
template <class Less>
void sortByCharacters(Entry* first, Entry* last, std::size_t d, const Less& less) {
  for (;;) {
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (n < kSmallBucket || d == kKeyBytes) {
      std::sort(first, last, less);
      return;
    }
    if (sameCharacter(first, last, d)) {
      ++d;  // one character for all: on to the next
      continue;
    }
    std::array<std::uint32_t, 256> count{};
    dealByCharacter(first, last, d, count);
    std::uint32_t start = 0;
    for (std::size_t b = 0; b < 256; ++b) {
      if (count[b] > 1) sortByCharacters(first + start, first + start + count[b], d + 1, less);
      start += count[b];
    }
    return;
  }
}

// Groups smaller than this are sorted on the caller alone.
constexpr std::size_t kSortedTogether = std::size_t{1} << 15;

// The same sort with the crew's workers: the group is dealt in rounds,
// the buckets of each round at once (one on each worker), until no bucket
// holds more than a small share of the group; those are then sorted at
// once, the largest first.  Buckets are disjoint and keep their places, so
// the result is the one sortByCharacters gives.
template <class Less>
void sortByCharactersWith(Entry* first, Entry* last, const Less& less, platform::WorkCrew& crew) {
  const std::size_t n = static_cast<std::size_t>(last - first);
  if (n < kSortedTogether || crew.workers() == 1) {
    sortByCharacters(first, last, 0, less);
    return;
  }
  struct Bucket {
    Entry* first;
    Entry* last;
    std::size_t d;
    [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(last - first); }
  };
  const std::size_t share = std::max<std::size_t>(n / (8 * crew.workers()), kSmallBucket);
  std::vector<Bucket> round{{first, last, 0}};
  std::vector<Bucket> toSort;
  while (!round.empty()) {
    // What each bucket of the round was dealt into.
    std::vector<std::vector<Bucket>> dealt(round.size());
    crew.run(round.size(), [&](std::size_t k, unsigned) {
      Bucket bucket = round[k];
      while (bucket.d < kKeyBytes && sameCharacter(bucket.first, bucket.last, bucket.d)) ++bucket.d;
      if (bucket.size() <= share || bucket.d == kKeyBytes) {
        dealt[k].push_back(bucket);
        return;
      }
      std::array<std::uint32_t, 256> count{};
      dealByCharacter(bucket.first, bucket.last, bucket.d, count);
      Entry* at = bucket.first;
      for (std::size_t b = 0; b < 256; ++b) {
        if (count[b] > 1) dealt[k].push_back({at, at + count[b], bucket.d + 1});
        at += count[b];
      }
    });
    round.clear();
    for (const auto& buckets : dealt) {
      for (const Bucket& bucket : buckets) {
        if (bucket.size() <= share || bucket.d == kKeyBytes)
          toSort.push_back(bucket);
        else
          round.push_back(bucket);
      }
    }
  }
  std::sort(toSort.begin(), toSort.end(),
            [](const Bucket& a, const Bucket& b) { return a.size() > b.size(); });
  crew.run(toSort.size(), [&](std::size_t k, unsigned) {
    sortByCharacters(toSort[k].first, toSort[k].last, toSort[k].d, less);
  });
}

}  // namespace

std::span<const GroupOrder::Entry> GroupOrder::take(const NameOf& nameOf, platform::WorkCrew* crew) {
  // The rest of a name, beyond its first 8 characters, as it compares.
  const auto restOf = [&](const Entry& e) {
    const NameKey key = nameKeyOf(nameOf(e.place).raw());
    return std::pair{key.low, key.length};
  };
  const auto sameName = [&](const Entry& a, const Entry& b) {
    return a.high == b.high && restOf(a) == restOf(b);
  };
  const auto less = [&](const Entry& a, const Entry& b) {
    if (a.high != b.high) return a.high < b.high;
    const auto ra = restOf(a);
    const auto rb = restOf(b);
    if (ra != rb) return ra < rb;
    return a.place < b.place;
  };
  if (!entries_.empty()) {
    if (crew)
      sortByCharactersWith(entries_.data(), entries_.data() + entries_.size(), less, *crew);
    else
      sortByCharacters(entries_.data(), entries_.data() + entries_.size(), 0, less);
  }
  // Equal names: in the order of the Shell-sorted runs.
  std::vector<std::uint32_t> runOrder;
  std::vector<CountedString<12>> runNames;
  std::vector<std::uint8_t> placeInRun(kSortRunSize);
  std::uint32_t sortedRun = UINT32_MAX;
  for (std::size_t first = 0; first < entries_.size();) {
    std::size_t last = first + 1;
    while (last < entries_.size() && sameName(entries_[first], entries_[last])) ++last;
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
