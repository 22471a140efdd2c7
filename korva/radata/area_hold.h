// The hold of one area's file database against every other copy of the
// program.
//
// A copy that rebuilds an area (or backs it up, or restores it) holds the
// area from its first read to its commit, so two copies never work on one
// area at once: neither reads files the other is replacing, and neither
// writes the other's temporary files.  The hold is a region lock (the
// platform's sharing protocol) on one byte of the live header file far
// beyond any data (kAreaHoldOffset); RemoteAccess nodes, which lock only
// the records they use, never meet it.
//
// The header file is itself replaced by every rebuild.  So the holder also
// takes the lock on the new header file before renaming it into place
// (alsoHold), and the live name is held without a gap until the hold ends.
// A copy whose lock was granted on a header file that meanwhile lost its
// name (replaced by another copy's commit) lets it go and tries the live
// one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace korva::radata {

// Below the activity log's append-turn byte and the sharing sentinel.
inline constexpr std::uint64_t kAreaHoldOffset = 0x1000000000000000ull;

class AreaHold {
 public:
  // The hold of area n, or nothing when another copy holds the area.  A
  // header file that cannot be opened is fatal (DosError), as it is for
  // every task that works on a valid area.
  [[nodiscard]] static std::optional<AreaHold> take(platform::FileSystem& files,
                                                    std::string_view fileBasePath, unsigned area);

  AreaHold(AreaHold&&) noexcept = default;
  AreaHold& operator=(AreaHold&&) noexcept = default;
  ~AreaHold() = default;

  // Holds the file at `path` (a new header file about to replace the live
  // one) as well, until the hold ends.  Fatal when it cannot be held.
  void alsoHold(const std::string& path);

  [[nodiscard]] platform::FileSystem& files() const { return *files_; }
  [[nodiscard]] const std::string& fileBasePath() const { return fileBasePath_; }
  [[nodiscard]] unsigned area() const { return area_; }

 private:
  AreaHold(platform::FileSystem& files, std::string fileBasePath, unsigned area)
      : files_(&files), fileBasePath_(std::move(fileBasePath)), area_(area) {}

  platform::FileSystem* files_;
  std::string fileBasePath_;
  unsigned area_;
  std::vector<std::unique_ptr<platform::File>> held_;
};

}  // namespace korva::radata
