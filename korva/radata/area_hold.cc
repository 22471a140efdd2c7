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
    auto file = files.open(path, kSharedReadWrite).orThrow("radata/hold:open");
    if (auto locked = file->lockRegion(kAreaHoldOffset, 1); !locked) {
      if (locked.code() == platform::dos::kLockViolation) return std::nullopt;
      locked.orThrow("radata/hold:lock");
    }
    if (std::move(file->isUnlinked()).orThrow("radata/hold:check")) continue;
    AreaHold hold(files, std::string(fileBasePath), area);
    hold.held_.push_back(std::move(file));
    return hold;
  }
  return std::nullopt;
}

void AreaHold::alsoHold(const std::string& path) {
  auto file = files_->open(path, kSharedReadWrite).orThrow("radata/hold:open");
  file->lockRegion(kAreaHoldOffset, 1).orThrow("radata/hold:lock");
  held_.push_back(std::move(file));
}

}  // namespace korva::radata
