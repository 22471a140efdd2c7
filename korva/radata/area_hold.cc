#include "korva/radata/area_hold.h"

#include "korva/radata/file_database.h"

namespace korva::radata {
namespace {

// A copy may commit a rebuild between our open of the header file and our
// lock; its successor is then held by that copy or free.  More than a few
// such commits in a row would mean the area is being rebuilt all the time.
constexpr int kAttempts = 4;

}  // namespace

std::optional<AreaHold> AreaHold::take(platform::FileSystem& files, std::string_view fileBasePath,
                                       unsigned area) {
  const std::string path = fdbLiveName(fileBasePath, FdbFile::kHeader, area);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto file = files.open(path, kSharedReadWrite).orThrow("radata/area_hold:open-in-take");
    if (auto locked = file->lockRegion(kAreaHoldOffset, 1); !locked) {
      if (locked.code() == platform::dos::kLockViolation) return std::nullopt;
      locked.orThrow("radata/area_hold:lock-in-take");
    }
    if (std::move(file->isUnlinked()).orThrow("radata/area_hold:check")) continue;
    AreaHold hold(files, std::string(fileBasePath), area);
    hold.held_.push_back(std::move(file));
    return hold;
  }
  return std::nullopt;
}

void AreaHold::alsoHold(const std::string& path) {
  auto file = files_->open(path, kSharedReadWrite).orThrow("radata/area_hold:open-in-also-hold");
  file->lockRegion(kAreaHoldOffset, 1).orThrow("radata/area_hold:lock-in-also-hold");
  held_.push_back(std::move(file));
}

}  // namespace korva::radata
