// The names of a directory's files as the file database check compares
// them with the header records: every entry under a DOS name that is not a
// directory, in capitals, each with a mark for "a record lists it".  The
// names lie in one flat table sized once from the listing, so a directory
// of a million files costs one allocation and one probe per look-up, not a
// node per name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace korva::check {

class DirectoryNames {
 public:
  // Reads the directory once (FileSystem::listNames); only an entry that
  // is not a plain file is looked at on its own, as it may be a link to
  // one.  A listing that fails leaves the table empty and error() its code.
  static DirectoryNames read(platform::FileSystem& files, const std::string& directory);

  [[nodiscard]] int error() const { return error_; }
  // Marks the file of that name (any letter case) as listed; false when the
  // directory holds no such file.
  bool markListed(std::string_view name);
  // The files no markListed reached.
  [[nodiscard]] std::size_t unlisted() const;

 private:
  struct Slot {
    std::array<char, 12> name{};  // in capitals, zero-filled behind
    std::uint8_t length = 0;      // 0: an empty slot
    bool listed = false;
  };
  static_assert(sizeof(Slot) == 14);
  explicit DirectoryNames(std::size_t names);
  void insert(std::string_view name);
  // The slot holding the name in capitals, or the empty one where it would go.
  Slot& slotOf(const std::array<char, 12>& upper, std::uint8_t length);

  std::vector<Slot> slots_;
  int error_ = 0;
};

}  // namespace korva::check
