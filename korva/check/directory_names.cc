/*
 * Keeps a directory's file names in an open-addressed hash table: a name's hash picks a slot, and
 * a probe walks on from there until it meets the name or an empty slot. The static read fills the
 * table in one pass over the listing, markListed then flags names as records mention them, and
 * unlisted counts the slots left unflagged. Nothing is removed and the table does not grow, so a
 * probe relies on the constructor having left an empty slot.
 */
#include "korva/check/directory_names.h"

#include <bit>
#include <cstring>

#include "platform/dos_name.h"
#include "platform/dos_path.h"

namespace korva::check {

namespace {

constexpr std::size_t kLongest = 12;  // "NAMENAME.EXT"

// The name in capitals (ASCII letters folded, as platform::dosUpper does).
std::array<char, kLongest> upperOf(std::string_view name) {
  // The zero fill matters: slotOf compares all 12 bytes and hashOf reads them.
  std::array<char, kLongest> out{};
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    out[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

// The length takes the low bits, clear of the last four characters shifted up by 24. The closing
// shifts fold high bits down, since slotOf uses the low ones.
std::uint64_t hashOf(const std::array<char, kLongest>& name, std::uint8_t length) {
  std::uint64_t low = 0;
  std::uint32_t high = 0;
  std::memcpy(&low, name.data(), 8);
  std::memcpy(&high, name.data() + 8, 4);
  std::uint64_t h = (low ^ (std::uint64_t{high} << 24 | length)) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

}  // namespace

// Between a fifth and three fifths of the slots empty: a probe rarely goes
// past the slot it starts at, and a million names take 28 MB.
DirectoryNames::DirectoryNames(std::size_t names) : slots_(std::bit_ceil(names + names / 4 + 1)) {}

DirectoryNames DirectoryNames::read(platform::FileSystem& files, const std::string& directory) {
  auto listed = files.listNames(directory);
  if (!listed) {
    // Zero names still give one empty slot, so markListed on a failed listing ends and returns
    // false.
    DirectoryNames failed(0);
    failed.error_ = listed.code();
    return failed;
  }
  DirectoryNames out(listed->size());
  for (const platform::HostName& entry : *listed) {
    if (!platform::isDosName(entry.name)) continue;
    if (!entry.isFile) {
      auto found = files.stat(platform::joinDosPath(directory, entry.name));
      if (!found || (found->attributes & platform::attr::kDirectory)) continue;
    }
    out.insert(entry.name);
  }
  return out;
}

DirectoryNames::Slot& DirectoryNames::slotOf(const std::array<char, kLongest>& upper, std::uint8_t length) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hashOf(upper, length) & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.length == 0 || (slot.length == length && slot.name == upper)) return slot;
  }
}

void DirectoryNames::insert(std::string_view name) {
  const auto length = static_cast<std::uint8_t>(name.size());  // a DOS name: 1 to 12 characters
  const auto upper = upperOf(name);
  Slot& slot = slotOf(upper, length);
  slot.name = upper;
  slot.length = length;
}

bool DirectoryNames::markListed(std::string_view name) {
  // Must come before upperOf, which writes into 12 characters without a bounds check.
  if (name.empty() || name.size() > kLongest) return false;
  const auto length = static_cast<std::uint8_t>(name.size());
  Slot& slot = slotOf(upperOf(name), length);
  if (slot.length == 0) return false;
  slot.listed = true;
  return true;
}

std::size_t DirectoryNames::unlisted() const {
  std::size_t n = 0;
  for (const Slot& slot : slots_) n += slot.length != 0 && !slot.listed;
  return n;
}

}  // namespace korva::check
