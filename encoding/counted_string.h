// A counted string of capacity N as stored on disk: N + 1 bytes, the first
// holding the length (0..N), the next N the characters.  Bytes behind the
// length are not significant but are kept, so that a record read and written
// back is unchanged byte for byte.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace korva {

template <std::size_t N>
class CountedString {
  static_assert(N >= 1 && N <= 255, "a counted string holds 1 to 255 characters");

 public:
  static constexpr std::size_t kCapacity = N;
  static constexpr std::size_t kEncodedSize = N + 1;

  CountedString() { raw_.fill(0); }
  explicit CountedString(std::string_view text) : CountedString() { assign(text); }

  // Length as stored, clamped to the capacity (a damaged length byte must
  // never read past the field).
  [[nodiscard]] std::size_t length() const { return std::min<std::size_t>(raw_[0], N); }
  [[nodiscard]] bool empty() const { return length() == 0; }

  // The significant characters.
  [[nodiscard]] std::string text() const {
    return std::string(reinterpret_cast<const char*>(raw_.data() + 1), length());
  }

  // Sets the text, cut to the capacity; bytes behind the new length keep what
  // they held.
  void assign(std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    raw_[0] = static_cast<std::uint8_t>(n);
    if (n) std::memcpy(raw_.data() + 1, text.data(), n);
  }

  [[nodiscard]] const std::array<std::uint8_t, N + 1>& raw() const { return raw_; }

  void encode(std::span<std::uint8_t> buf, std::size_t off) const {
    std::copy(raw_.begin(), raw_.end(), buf.begin() + off);
  }
  static CountedString decode(std::span<const std::uint8_t> buf, std::size_t off) {
    CountedString s;
    std::copy(buf.begin() + off, buf.begin() + off + N + 1, s.raw_.begin());
    return s;
  }

  friend bool operator==(const CountedString& a, const CountedString& b) { return a.raw_ == b.raw_; }

 private:
  std::array<std::uint8_t, N + 1> raw_;
};

}  // namespace korva
