#include "platform/name_cache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/dos_path.h"

namespace korva::platform {
namespace {

// Time between a directory's last change and the reading of its listing
// after which a name missing from the listing is really missing: far above
// the clock tick of any file system's time stamps.
constexpr long long kTrustMarginNs = 1'000'000'000;

long long nanoseconds(const timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void insertSorted(std::vector<std::string>& names, std::string_view name) {
  auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at == names.end() || *at != name) names.insert(at, std::string(name));
}

}  // namespace

bool NameCache::rescan(const std::string& hostDirectory, Listing& listing) {
  struct stat st {};
  if (::stat(hostDirectory.c_str(), &st) != 0) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(hostDirectory.c_str()), ::closedir);
  if (!dir) return false;
  listing.byUpperName.clear();
  while (dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    insertSorted(listing.byUpperName[dosUpper(name)], name);
  }
  ++listingsRead_;
  // A directory whose time is that of our own last change holds no other
  // program's change of that clock tick that we could know of, so its
  // listing is as complete as one read long after the change.  Without this
  // a task that keeps adding to a directory it first read just after a
  // change would read the whole directory again at every miss.
  const bool lastChangeOurs = listing.lastChangeOurs && sameTime(listing.modified, st.st_mtim);
  listing.modified = st.st_mtim;
  listing.lastChangeOurs = lastChangeOurs;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  listing.missesTrusted = lastChangeOurs || nanoseconds(now) - nanoseconds(st.st_mtim) > kTrustMarginNs;
  return true;
}

std::optional<std::string> NameCache::find(const std::string& hostDirectory, std::string_view name) {
  struct stat st {};
  if (::stat(hostDirectory.c_str(), &st) != 0) {
    listings_.erase(hostDirectory);
    return std::nullopt;
  }
  auto it = listings_.find(hostDirectory);
  bool fresh = false;
  if (it == listings_.end() || !sameTime(it->second.modified, st.st_mtim)) {
    if (it == listings_.end() && listings_.size() >= kMaxDirectories) listings_.clear();
    Listing& listing = listings_[hostDirectory];
    if (!rescan(hostDirectory, listing)) {
      listings_.erase(hostDirectory);
      return std::nullopt;
    }
    it = listings_.find(hostDirectory);
    fresh = true;
  }
  std::string key = dosUpper(name);
  auto hit = it->second.byUpperName.find(key);
  if (hit != it->second.byUpperName.end() && !hit->second.empty()) return hit->second.front();
  if (!fresh && !it->second.missesTrusted) {
    if (!rescan(hostDirectory, it->second)) return std::nullopt;
    hit = it->second.byUpperName.find(key);
    if (hit != it->second.byUpperName.end() && !hit->second.empty()) return hit->second.front();
  }
  return std::nullopt;
}

void NameCache::touched(const std::string& hostDirectory, Listing& listing) {
  struct stat st {};
  if (::stat(hostDirectory.c_str(), &st) != 0) {
    listings_.erase(hostDirectory);
    return;
  }
  listing.modified = st.st_mtim;
  listing.lastChangeOurs = true;
}

void NameCache::beforeChange(const std::string& hostDirectory) {
  auto it = listings_.find(hostDirectory);
  if (it == listings_.end()) return;
  struct stat st {};
  if (::stat(hostDirectory.c_str(), &st) != 0 || !sameTime(st.st_mtim, it->second.modified))
    listings_.erase(it);
}

void NameCache::noteAdded(const std::string& hostDirectory, std::string_view name) {
  auto it = listings_.find(hostDirectory);
  if (it == listings_.end()) return;
  insertSorted(it->second.byUpperName[dosUpper(name)], name);
  touched(hostDirectory, it->second);
}

void NameCache::noteRemoved(const std::string& hostDirectory, std::string_view name) {
  auto it = listings_.find(hostDirectory);
  if (it == listings_.end()) return;
  auto names = it->second.byUpperName.find(dosUpper(name));
  if (names != it->second.byUpperName.end()) {
    auto& list = names->second;
    list.erase(std::remove(list.begin(), list.end(), name), list.end());
    if (list.empty()) it->second.byUpperName.erase(names);
  }
  touched(hostDirectory, it->second);
}

void NameCache::forget(const std::string& hostDirectory) { listings_.erase(hostDirectory); }

}  // namespace korva::platform
