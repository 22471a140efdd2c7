// Case-insensitive lookup of names in host directories, with a cache of
// directory listings so that a directory of a million entries is read once,
// not once per lookup.
//
// A cached listing is used while the directory's modification time is
// unchanged.  A name missing from a listing is trusted only when the
// listing was read well after the directory's last change (a change in the
// same clock tick as an earlier one leaves the time unchanged); until then a
// miss reads the directory again.  Changes this process makes are applied to
// the cached listing directly (when it was current just before), so a task
// that adds or removes files one by one in a large directory does not make
// later lookups read it again, and a listing whose directory time is that of
// our own last change trusts its misses.  A file that a program we run
// writes (an archiver making an archive) counts as our own change too
// (FileSystem::runProgramWriting).  Left open: another program's change
// within the microseconds of one of ours, within the same clock tick right
// after it, or while a program we run writes into the directory, is seen
// only after the directory changes again.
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

  // Called just before this process changes hostDirectory: a listing that
  // is no longer current is dropped.
  void beforeChange(const std::string& hostDirectory);
  // This process made or removed the entry `name` in hostDirectory.
  void noteAdded(const std::string& hostDirectory, std::string_view name);
  void noteRemoved(const std::string& hostDirectory, std::string_view name);

  // Forgets a directory.
  void forget(const std::string& hostDirectory);

  // How many times a directory was read, for tests and benchmarks.
  [[nodiscard]] std::size_t listingsRead() const { return listingsRead_; }

 private:
  struct Listing {
    // Upper-case name -> the host names with it, smallest first.
    std::unordered_map<std::string, std::vector<std::string>> byUpperName;
    timespec modified{};
    bool missesTrusted = false;
    // `modified` is the time of a change this process made.
    bool lastChangeOurs = false;
  };
  static constexpr std::size_t kMaxDirectories = 256;

  bool rescan(const std::string& hostDirectory, Listing& listing);
  // After a change of our own: the listing is current as of the directory's
  // new time.
  void touched(const std::string& hostDirectory, Listing& listing);

  std::unordered_map<std::string, Listing> listings_;
  std::size_t listingsRead_ = 0;
};

}  // namespace korva::platform
