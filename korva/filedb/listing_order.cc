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
  for (std::size_t i = 0; i < names.size(); ++i) group.add(names[i], static_cast<std::uint32_t>(i));
  const auto order = group.take();
  return {order.begin(), order.end()};
}

// A name as two integers and its length that compare as compareNames does:
// the characters big-endian, padded with zero bytes, then the length.  A
// zero byte behind the shorter name's end equals the padding, so ties over
// the shorter length are settled by the length, as they must be.
void GroupOrder::add(const CountedString<12>& name, std::uint32_t number) {
  std::array<std::uint8_t, 12> bytes{};
  const std::size_t n = name.length();
  std::copy_n(name.raw().begin() + 1, n, bytes.begin());
  Item item;
  for (std::size_t i = 0; i < 8; ++i) item.high = item.high << 8 | bytes[i];
  for (std::size_t i = 8; i < 12; ++i) item.low = item.low << 8 | bytes[i];
  item.length = n;
  item.number = number;
  items_.push_back(item);
}

std::span<const std::uint32_t> GroupOrder::take() {
  auto less = [](const Item& a, const Item& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return a.length < b.length;
  };
  // Each run of 50 in the Shell sort's order.
  for (std::size_t start = 0; start < items_.size(); start += kSortRunSize) {
    const std::size_t n = std::min(kSortRunSize, items_.size() - start);
    shellSort(std::span(items_).subspan(start, n), [&](const Item& a, const Item& b) { return less(b, a); });
  }
  // The stable sort of this sequence, done as an ordinary sort whose last
  // key is the place in the sequence (faster than a merge sort).  The place
  // goes below the length, so that names equal over their zero padding are
  // still ordered by length first.
  for (std::size_t k = 0; k < items_.size(); ++k) items_[k].length = items_[k].length << 32 | k;
  std::sort(items_.begin(), items_.end(), less);
  order_.resize(items_.size());
  for (std::size_t k = 0; k < items_.size(); ++k) order_[k] = items_[k].number;
  items_.clear();
  return order_;
}

}  // namespace korva::filedb
