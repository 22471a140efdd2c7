// TempDir: a fresh directory under $TMPDIR (or /tmp), removed with all it
// holds when the object goes.  Tests that leave something behind for
// inspection can call keep().
#pragma once

#include <filesystem>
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

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }
  void keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

}  // namespace korva::test
