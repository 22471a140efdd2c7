/*
 * Ties a temporary directory to the life of a TempDir object and restores the process's current
 * directory when a CurrentDirectoryGuard goes. File access below the directory is passed on to the
 * whole-file helpers.
 */
#include "support/temp_dir.h"

#include <system_error>

#include "platform/temporary_directory.h"
#include "support/file_bytes.h"

namespace korva::test {

TempDir::TempDir(std::string_view prefix) : path_(platform::makeTemporaryDirectory(prefix)) {}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)), keep_(other.keep_) {
  // A moved-from path has no specified value, so it is cleared; the empty path tells the other
  // destructor to remove nothing.
  other.path_.clear();
}

TempDir::~TempDir() {
  if (keep_ || path_.empty()) return;
  std::error_code ec;
  // Deleting an entry needs write permission on its parent directory. The loop body runs before
  // the iterator descends, so a locked directory is opened up first.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::makeDirectory(std::string_view rest) const {
  std::filesystem::create_directories(path_ / rest);
}

void TempDir::writeFile(std::string_view rest, std::string_view content) const {
  writeFileText(path_ / rest, content);
}

std::string TempDir::readFile(std::string_view rest) const { return readFileText(path_ / rest); }

bool TempDir::exists(std::string_view rest) const { return std::filesystem::exists(path_ / rest); }

CurrentDirectoryGuard::~CurrentDirectoryGuard() {
  // A saved directory that no longer exists is ignored, since an exception leaving a destructor
  // would end the process.
  std::error_code ec;
  std::filesystem::current_path(saved_, ec);
}

}  // namespace korva::test
