// A host directory that lives for one test, and small helpers to fill it.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace korva::platform::testing {

class TempDirectory {
 public:
  TempDirectory() {
    // mkdtemp writes the final name over the six X's, so it needs this string's own writable
    // buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "korva-platform-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    // Resolved to a path without links, so that it compares equal to what a program run here
    // reports as its directory.
    path_ = std::filesystem::canonical(made).string();
  }
  ~TempDirectory() {
    // Errors go into ec and are dropped, because a destructor must not throw. A directory gets its
    // permissions back before the iterator steps down into it.
    std::error_code ec;
    // Read-only entries made by a test must not stop the clean-up.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same directory a second time, under the object still using it.
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string operator/(const std::string& rest) const { return path_ + "/" + rest; }

  void makeDirectory(const std::string& rest) const {
    std::filesystem::create_directories(path_ + "/" + rest);
  }
  // The parent directory must exist already; an existing file is replaced.
  void writeFile(const std::string& rest, const std::string& content) const {
    std::ofstream out(path_ + "/" + rest, std::ios::binary);
    out << content;
  }
  // A file that cannot be opened reads as an empty string.
  [[nodiscard]] std::string readFile(const std::string& rest) const {
    std::ifstream in(path_ + "/" + rest, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  [[nodiscard]] bool exists(const std::string& rest) const {
    return std::filesystem::exists(path_ + "/" + rest);
  }

 private:
  std::string path_;
};

// Restores the process's current directory at the end of a test.
class CurrentDirectoryGuard {
 public:
  // Must be constructed before the test changes directory, since it saves whatever is current now.
  CurrentDirectoryGuard() : saved_(std::filesystem::current_path()) {}
  ~CurrentDirectoryGuard() {
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
  }

 private:
  std::filesystem::path saved_;
};

}  // namespace korva::platform::testing
