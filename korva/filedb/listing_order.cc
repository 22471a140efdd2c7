#include "korva/filedb/listing_order.h"

#include <algorithm>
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

void shellSortRun(std::span<std::uint32_t> order, std::span<const CountedString<12>> names) {
  const std::size_t c = order.size();
  if (c < 2) return;
  std::size_t h = 1;
  while (h <= c) h = 3 * h + 1;
  do {
    h /= 3;
    // 1-based i and j as in the run's buffers; order[j - 1] is buffer j.
    for (std::size_t i = h + 1; i <= c; ++i) {
      const std::uint32_t t = order[i - 1];
      std::size_t j = i;
      while (j > h && compareNames(names[order[j - h - 1]], names[t]) > 0) {
        order[j - 1] = order[j - h - 1];
        j -= h;
      }
      order[j - 1] = t;
    }
  } while (h != 1);
}

std::vector<std::uint32_t> listingOrder(std::span<const CountedString<12>> names) {
  std::vector<std::uint32_t> order(names.size());
  std::iota(order.begin(), order.end(), 0u);
  for (std::size_t start = 0; start < order.size(); start += kSortRunSize) {
    const std::size_t n = std::min(kSortRunSize, order.size() - start);
    shellSortRun(std::span(order).subspan(start, n), names);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return compareNames(names[a], names[b]) < 0; });
  return order;
}

}  // namespace korva::filedb
