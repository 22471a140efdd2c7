#include "platform/name_cache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/dos_path.h"

namespace korva::platform {
namespace {

constexpr time_t kTrustMargin = 2;  // seconds between last change and listing

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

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
    auto [it, inserted] = listing.byUpperName.try_emplace(dosUpper(name), name);
    if (!inserted && name < it->second) it->second = name;
  }
  listing.modified = st.st_mtim;
  ::clock_gettime(CLOCK_REALTIME, &listing.scanned);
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
    if (listings_.size() >= kMaxDirectories) listings_.clear();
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
  if (hit != it->second.byUpperName.end()) return hit->second;
  if (!fresh && it->second.modified.tv_sec + kTrustMargin > it->second.scanned.tv_sec) {
    if (!rescan(hostDirectory, it->second)) return std::nullopt;
    hit = it->second.byUpperName.find(key);
    if (hit != it->second.byUpperName.end()) return hit->second;
  }
  return std::nullopt;
}

void NameCache::forget(const std::string& hostDirectory) { listings_.erase(hostDirectory); }

}  // namespace korva::platform
