// A table from file names (the 12 characters of an index record's name) to
// small numbers, for looking up every index record of a board against the
// names a log reports.  Open addressing over one flat array of 32-bit
// fingerprints, so a record whose name is not wanted costs a hash and one
// look at a cache-resident slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace korva::filedb {

class NameTable {
 public:
  static constexpr std::uint32_t kAbsent = UINT32_MAX;

  // Room for `names` names without growing.
  explicit NameTable(std::size_t names) {
    std::size_t size = 64;
    while (size < names * 2) size *= 2;
    prints_.assign(size, kFree);
    ids_.assign(size, kAbsent);
    mask_ = size - 1;
    bits_.assign(size * 8 / 64, 0);
  }

  // Hash of a name, cut to 12 characters (the names compared are no longer).
  [[nodiscard]] static std::uint64_t hashOf(std::string_view name) {
    std::array<std::uint8_t, 16> bytes{};
    const std::size_t length = name.size() < 12 ? name.size() : 12;
    std::memcpy(bytes.data(), name.data(), length);
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, bytes.data(), 8);
    std::memcpy(&high, bytes.data() + 8, 8);
    high ^= std::uint64_t{length} << 40;
    std::uint64_t h = (low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
  }

  [[nodiscard]] bool empty() const { return held_ == 0; }

  // The number of `name`, or kAbsent; `hash` is hashOf(name).
  [[nodiscard]] std::uint32_t find(std::uint64_t hash, std::string_view name) const {
    if (!mayHold(hash)) return kAbsent;
    const std::uint32_t print = printOf(hash);
    for (std::size_t at = homeOf(hash); prints_[at] != kFree; at = (at + 1) & mask_)
      if (prints_[at] == print && names_[ids_[at]] == name) return ids_[at];
    return kAbsent;
  }
  [[nodiscard]] std::uint32_t find(std::string_view name) const { return find(hashOf(name), name); }

  // The number of `name`, given the next free number when it is new.
  std::uint32_t insert(std::string_view name) {
    const std::uint64_t hash = hashOf(name);
    if (const std::uint32_t id = find(hash, name); id != kAbsent) return id;
    if ((used_ + 1) * 2 > prints_.size()) grow();
    const std::uint32_t id = static_cast<std::uint32_t>(names_.size());
    names_.emplace_back(name);
    place(hash, id);
    ++held_;
    return id;
  }

  // Takes `name` out; its number is not given again.
  void erase(std::string_view name) {
    const std::uint64_t hash = hashOf(name);
    const std::uint32_t print = printOf(hash);
    for (std::size_t at = homeOf(hash); prints_[at] != kFree; at = (at + 1) & mask_)
      if (prints_[at] == print && names_[ids_[at]] == name) {
        prints_[at] = kGone;
        --held_;
        return;
      }
  }

  // The name of number `id`.
  [[nodiscard]] const std::string& name(std::uint32_t id) const { return names_[id]; }
  // Numbers given so far.
  [[nodiscard]] std::size_t numbers() const { return names_.size(); }

 private:
  // Prints are odd: never kFree nor kGone (a slot whose name was taken out).
  static constexpr std::uint32_t kFree = 0;
  static constexpr std::uint32_t kGone = 2;
  static std::uint32_t printOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32) | 1u; }
  [[nodiscard]] std::size_t homeOf(std::uint64_t hash) const { return (hash ^ hash >> 29) & mask_; }

  // One bit a name in a bit set of 8 bits a slot (16 a name at most): most names not
  // held are turned away here without touching the slots.  Bits of names
  // taken out stay set until the table grows.
  [[nodiscard]] std::size_t bitOf(std::uint64_t hash) const { return (hash >> 7) & (bits_.size() * 64 - 1); }
  [[nodiscard]] bool mayHold(std::uint64_t hash) const {
    const std::size_t bit = bitOf(hash);
    return (bits_[bit >> 6] >> (bit & 63)) & 1u;
  }
  void place(std::uint64_t hash, std::uint32_t id) {
    const std::size_t bit = bitOf(hash);
    bits_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    std::size_t at = homeOf(hash);
    while (prints_[at] != kFree) at = (at + 1) & mask_;
    prints_[at] = printOf(hash);
    ids_[at] = id;
    ++used_;
  }
  void grow() {
    std::vector<std::uint32_t> prints = std::move(prints_);
    std::vector<std::uint32_t> ids = std::move(ids_);
    const std::size_t size = prints.size() * 2;
    prints_.assign(size, kFree);
    ids_.assign(size, kAbsent);
    mask_ = size - 1;
    bits_.assign(size * 8 / 64, 0);
    used_ = 0;
    for (std::size_t at = 0; at < prints.size(); ++at)
      if (prints[at] != kFree && prints[at] != kGone) place(hashOf(names_[ids[at]]), ids[at]);
  }

  std::vector<std::uint32_t> prints_;  // one word a slot, so the table stays in the cache
  std::vector<std::uint32_t> ids_;
  std::vector<std::uint64_t> bits_;  // 8 bits a slot
  std::vector<std::string> names_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;  // slots not free (names and slots emptied)
  std::size_t held_ = 0;
};

}  // namespace korva::filedb
