// Memory for one large working set that a task fills once and then reaches
// into all over (a whole file area's records while they are put in order).
// The host is asked to back it with large pages, so that filling it takes
// few page faults and reaching into it few address-translation misses; a
// host that gives none leaves it ordinary memory.  The contents start
// undefined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korva::platform {

class LargeBuffer {
 public:
  explicit LargeBuffer(std::size_t size);
  ~LargeBuffer();
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  [[nodiscard]] std::span<std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace korva::platform
