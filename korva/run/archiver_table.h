// The archiver table: the seven archive types the system knows by their file
// name extensions, each with the programs and parameters the configuration
// names for adding files to an archive and for extracting them.  Built once
// at start-up from the configuration.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korva {
struct ConfigurationRecord;
}

namespace korva::run {

struct ArchiverTableEntry {
  std::string typeName;       // "ARC", "ARJ", ... as the archive type settings name it
  std::string extension;      // ".ARC", ".ARJ", ... (capitals, with the dot)
  std::string addProgram;     // as configured, not trimmed
  std::string addParameters;  // " " + trimmed parameters + " ", never cut
  std::string extractProgram;
  std::string extractParameters;  // " " + trimmed parameters + " "
};

class ArchiverTable {
 public:
  static constexpr std::size_t kEntries = 7;

  // The entry whose extension equals `extension` without regard to letter
  // case (".ZIP" and ".zip" both match), or nothing: the host directory
  // gives names as they are.
  [[nodiscard]] const ArchiverTableEntry* find(std::string_view extension) const;
  // The entry of an archive type setting ("ZIP" selects ".ZIP"), or nothing.
  [[nodiscard]] const ArchiverTableEntry* findType(std::string_view typeName) const;

  [[nodiscard]] const std::array<ArchiverTableEntry, kEntries>& entries() const { return entries_; }
  std::array<ArchiverTableEntry, kEntries>& entries() { return entries_; }

 private:
  std::array<ArchiverTableEntry, kEntries> entries_;
};

// The table order of the extensions and, for each, the archiver entry of the
// configuration (0-based) whose programs it uses.
struct ArchiverSlot {
  std::string_view extension;
  std::size_t configurationEntry;
};
inline constexpr std::array<ArchiverSlot, ArchiverTable::kEntries> kArchiverSlots{{
    {".ARC", 0},
    {".ARJ", 5},
    {".LZH", 4},
    {".PAK", 1},
    {".ZIP", 3},
    {".ZOO", 2},
    {".SQZ", 6},
}};

// Builds the table from the configuration and, in the same step, puts the
// run's copy of virusScannerParameters into the form " " + trimmed + " ".
[[nodiscard]] ArchiverTable buildArchiverTable(ConfigurationRecord& configuration);

// True when the extension (with its dot) is one of the seven, without
// regard to letter case (".ZIP", ".zip" and ".Zip" alike).
[[nodiscard]] bool isArchiveName(std::string_view extension);

// " " + text without trailing, then leading blanks + " ".
[[nodiscard]] std::string paddedParameters(std::string_view text);

}  // namespace korva::run
