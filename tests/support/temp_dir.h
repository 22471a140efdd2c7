// TempDir: a fresh directory under $TMPDIR (or /tmp), removed with all it
// holds when the object goes (read-only entries a test made included).
// Tests that leave something behind for inspection can call keep().
//
//   TempDir tmp;
//   tmp.writeFile("RA/FILES.RA", bytes);    // parent directories are made
//   tmp / "RA" / "FILES.RA"                 // host path of a name below it
//   tmp.host("RA/FILES.RA")                 // the same as a string
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korva::test {

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "korva");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&&) = delete;

  // The directory's canonical host path.
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Host path of `rest` (a name or a relative path with '/') below it.
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& rest) const {
    return path_ / rest;
  }
  // The same as a string, "<path>/<rest>" exactly as written.
  [[nodiscard]] std::string host(std::string_view rest) const {
    return path_.string() + "/" + std::string(rest);
  }
  void keep() { keep_ = true; }

  void makeDirectory(std::string_view rest) const;
  // Creates or replaces the file; parent directories are made.
  void writeFile(std::string_view rest, std::string_view content) const;
  [[nodiscard]] std::string readFile(std::string_view rest) const;
  [[nodiscard]] bool exists(std::string_view rest) const;

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

// Restores the process's current directory at the end of a test.
class CurrentDirectoryGuard {
 public:
  CurrentDirectoryGuard() : saved_(std::filesystem::current_path()) {}
  ~CurrentDirectoryGuard();
  CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
  CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace korva::test
