// Case-insensitive lookup of names in host directories, with a cache of
// directory listings so that a directory of a million entries is read once,
// not once per lookup.
//
// A cached listing is used while the directory's modification time is
// unchanged.  A name missing from a listing is trusted only when the
// directory was last changed well before the listing was read; otherwise a
// change in the same clock tick could hide a new name, and the directory is
// read again.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korva::platform {

class NameCache {
 public:
  // The entry of hostDirectory whose name equals name without regard to
  // ASCII letter case.  Several such entries: the smallest name in byte
  // order ("FILE" before "File" before "file").
  [[nodiscard]] std::optional<std::string> find(const std::string& hostDirectory, std::string_view name);

  // Forgets a directory (after this process changed it).
  void forget(const std::string& hostDirectory);

 private:
  struct Listing {
    std::unordered_map<std::string, std::string> byUpperName;
    timespec modified{};
    timespec scanned{};
  };
  static constexpr std::size_t kMaxDirectories = 256;

  bool rescan(const std::string& hostDirectory, Listing& listing);

  std::unordered_map<std::string, Listing> listings_;
};

}  // namespace korva::platform
