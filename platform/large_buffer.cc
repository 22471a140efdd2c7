#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <new>

namespace korva::platform {
namespace {

// The large page of x86-64 and of most other Linux hosts.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

LargeBuffer::LargeBuffer(std::size_t size) : size_(size) {
  if (size < kLargePage) {
    data_ = static_cast<std::uint8_t*>(::operator new(size ? size : 1));
    return;
  }
  data_ = static_cast<std::uint8_t*>(::operator new (size, std::align_val_t{kLargePage}));
  aligned_ = true;
  // Only a request: a host without large pages refuses it, and the buffer
  // works the same.
  (void)::madvise(data_, size, MADV_HUGEPAGE);
}

LargeBuffer::~LargeBuffer() {
  if (aligned_)
    ::operator delete (data_, std::align_val_t{kLargePage});
  else
    ::operator delete(data_);
}

}  // namespace korva::platform
