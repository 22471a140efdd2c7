// Where ADDMSNG and IMPORTALL get a file's description: the text of a
// FILE_ID.DIZ or DESC.SDI out of the file's archive, a line of a listing
// named in listings.ctl, or the configured missingDescription.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/file_system.h"

namespace korva::filedb {

// A description for one file.  `found` is false when neither a description
// file nor a listing line gave one and `text` is the missingDescription.
struct FoundDescription {
  std::string text;
  bool found = false;
};

// The description of the file `name` in the area directory `directory`.
using DescribeFile = std::function<FoundDescription(std::string_view directory, std::string_view name)>;

// Longest description text taken from a description file or a listing.
inline constexpr std::size_t kDescriptionLimit = 255;

// The text of a FILE_ID.DIZ or DESC.SDI as one description line: each line
// (cut to 255 characters) with every character above code 127 removed
// (box drawing), control characters removed (a tab becomes a blank), and one
// blank after it; the whole cut to 255 characters.  Reading stops at a
// Ctrl-Z.  Blanks at the ends are left to the caller.
[[nodiscard]] std::string descriptionFromText(std::span<const std::uint8_t> bytes);

// The listings that listings.ctl names (one path a line), read once on the
// first question and kept for the task.  A line of a listing belongs to the
// file its first word names, without regard to letter case: FOO.ZIP takes
// neither the line of XFOO.ZIP nor a line that only mentions it.  The first
// such line, in the order of listings.ctl and of each listing, wins.  A
// missing listings.ctl or listing is passed over without a word.
class ListingDescriptions {
 public:
  ListingDescriptions(platform::FileSystem& files, std::string controlPath);

  // The matching line with its first three words (name, size, date)
  // removed, in its own letter case; nothing when no line matches.
  [[nodiscard]] std::optional<std::string> find(std::string_view name);

 private:
  void load();

  platform::FileSystem& files_;
  std::string controlPath_;
  bool loaded_ = false;
  std::unordered_map<std::string, std::string> byName_;
};

// The rest of a listing line after its first three words: three times,
// leading blanks go, then everything up to and including the first blank.
[[nodiscard]] std::string withoutThreeWords(std::string_view line);

}  // namespace korva::filedb
