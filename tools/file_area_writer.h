// Writes one file area of a generated board: its header, index and
// description files and the files in its directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/board_generator.h"
#include "tools/synthetic_text.h"

namespace korva::fixture {

struct FileAreaPlan {
  std::uint32_t number = 0;
  std::uint32_t fileEntries = 0;
  bool named = true;      // false: the FILES.RA record is empty, nothing is written
  bool writeText = true;  // false: TXT\FDB<n>.TXT is left out
  std::string name;       // areaName
  std::string dosPath;    // "C:\FILES\AREA<n>\"
  std::filesystem::path hostDirectory;
};

// `fileBaseHost` is the host directory of C:\RA\FDB\ (with HDR, IDX and TXT
// below it); `uploaders` the names entries are credited to.
GeneratedArea writeFileArea(const FileAreaPlan& plan, const BoardPlan& spec,
                            const std::filesystem::path& fileBaseHost,
                            const std::vector<std::string>& uploaders, SeededRandom& rng);

// Sets a host file's modification time to a DOS stamp read as local time.
void setHostFileStamp(const std::filesystem::path& path, std::uint32_t stamp);

}  // namespace korva::fixture
