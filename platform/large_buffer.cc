#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <new>

namespace korva::platform {
namespace {

// The large page of x86-64 and of most other Linux hosts.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

LargeBuffer::LargeBuffer(std::size_t size)
    : data_(static_cast<std::uint8_t*>(::operator new(size ? size : 1))), size_(size) {
  // The host backs with large pages only whole large pages of the address
  // space: the part of the buffer that covers them is asked for.  Only a
  // request: a host without large pages refuses it, and the buffer works
  // the same.
  const auto start = reinterpret_cast<std::uintptr_t>(data_);
  const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (start + size) & ~(kLargePage - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

LargeBuffer::~LargeBuffer() { ::operator delete(data_); }

}  // namespace korva::platform
