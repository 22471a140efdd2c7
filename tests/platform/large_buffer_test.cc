/*
 * Fills buffers of sizes on both sides of 2 MiB, and an empty one, with a byte pattern and reads
 * them back.
 */
#include "platform/large_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace korva::platform {
namespace {

TEST(LargeBuffer, HoldsWhatIsWrittenAtEverySizeAroundALargePage) {
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kLargePage - 1, kLargePage, 3 * kLargePage + 5}) {
    LargeBuffer buffer(size);
    const auto bytes = buffer.bytes();
    ASSERT_EQ(bytes.size(), size);
    if (size == 0) continue;
    ASSERT_NE(bytes.data(), nullptr);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // Mismatches are counted and checked once, so a fault gives one message per size instead of
    // millions.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < size; ++i) wrong += bytes[i] != static_cast<std::uint8_t>(i * 7 + 3);
    EXPECT_EQ(wrong, 0u) << size;
  }
}

}  // namespace
}  // namespace korva::platform
