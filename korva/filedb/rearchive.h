// REARC: archives of other types converted into the one the sysop prefers
// (rearchiveType), archives inside them too, with the record updated.
//
// The old archive is never given up for a new one that is not sound: the
// extraction must end with 0 and give files, the add must end with 0, and
// the new archive must exist, not be empty and give back exactly the files
// that went in.  Only then is the record rewritten (new name, size, CRC-32)
// and after that the old archive deleted, so no record ever names a missing
// file.  A new name that another file of the area already has is never
// overwritten.  Nested archives are followed to a depth of 8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace korva::run {
struct RunContext;
}

namespace korva::filedb {

// NOREARC.CTL and TRASH.CTL: one file name a line, only the first 12
// characters counting, compared in capitals; a missing file is an empty list.
class NameList {
 public:
  NameList(run::RunContext& ctx, std::string_view path);
  [[nodiscard]] bool holds(std::string_view name) const;

 private:
  std::unordered_set<std::string> names_;
};

inline constexpr unsigned kMaxNesting = 8;

struct RearchiveSettings {
  std::string extension;  // "." + rearchiveType in capitals, ".ARJ"
  const NameList* trash = nullptr;
};

// Converts `archive` (a DOS path) into `target` (a DOS path that does not
// exist yet), converting nested archives on the way (depth: of `archive`,
// 0 for a listed file).  On failure returns the reason and leaves no part of
// `target` behind; `converted` counts every archive converted, nested ones
// included.
std::optional<std::string> rearchive(run::RunContext& ctx, const RearchiveSettings& settings,
                                     const std::string& archive, const std::string& target, unsigned depth,
                                     std::uint32_t& converted);

}  // namespace korva::filedb
