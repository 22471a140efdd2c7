// Case-insensitive lookup of names in host directories, with a cache of
// directory listings so that a directory of a million entries is read once,
// not once per lookup.
//
// A cached listing is used while the directory's modification time is
// unchanged.  A name missing from a listing is trusted only when the
// directory was last changed well before the listing was read; otherwise a
// change in the same clock tick could hide a new name, and the directory is
// read again.  Changes this process makes are applied to a cached listing
// directly, so a task that adds or removes files one by one in a large
// directory does not make every later lookup read it again.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korva::platform {

class NameCache {
 public:
  // The entry of hostDirectory whose name equals name without regard to
  // ASCII letter case.  Several such entries: the smallest name in byte
  // order ("FILE" before "File" before "file").
  [[nodiscard]] std::optional<std::string> find(const std::string& hostDirectory, std::string_view name);

  // This process made or removed the entry `name` in hostDirectory.
  void noteAdded(const std::string& hostDirectory, std::string_view name);
  void noteRemoved(const std::string& hostDirectory, std::string_view name);

  // Forgets a directory.
  void forget(const std::string& hostDirectory);

 private:
  struct Listing {
    // Upper-case name -> the host names with it, smallest first.
    std::unordered_map<std::string, std::vector<std::string>> byUpperName;
    timespec modified{};
    timespec scanned{};
  };
  static constexpr std::size_t kMaxDirectories = 256;

  bool rescan(const std::string& hostDirectory, Listing& listing);
  // After a change of our own: the listing is current as of the directory's
  // new time, but a miss is not trusted until it is read again.
  void touched(const std::string& hostDirectory, Listing& listing);

  std::unordered_map<std::string, Listing> listings_;
};

}  // namespace korva::platform
