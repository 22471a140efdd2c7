// The map from DOS drive letters to host directories.
//
// Drive X is the host directory named by the environment variable
// KORVA_DRIVE_X; drive Z is the host root "/" unless KORVA_DRIVE_Z says
// otherwise, so that every host path has a DOS name.  Other drives are not
// mapped: paths on them fail as missing paths.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korva::platform {

class DriveMap {
 public:
  using Lookup = std::function<std::optional<std::string>(std::string_view)>;

  // An empty map with Z: on "/".
  DriveMap();
  // Reads KORVA_DRIVE_A to KORVA_DRIVE_Z through lookup (an environment).
  // Relative directories are taken from the process's current directory;
  // symbolic links in the existing part are resolved, so that the reverse
  // map agrees with the host's own current directory.
  static DriveMap fromLookup(const Lookup& lookup);

  // Maps drive (a letter, either case) to a host directory; an empty text
  // unmaps it.
  void map(char drive, std::string_view hostDirectory);

  // The host directory of a drive, without a trailing "/" (except "/").
  [[nodiscard]] std::optional<std::string> root(char drive) const;

  struct Location {
    char drive;
    std::string rest;  // host path below the drive's directory, "/" separated, no leading "/"
  };
  // The drive whose directory holds an absolute, normalised host path: the
  // longest matching directory wins; ties go to the earlier letter.
  [[nodiscard]] std::optional<Location> locate(std::string_view absoluteHostPath) const;

 private:
  std::array<std::string, 26> roots_;
};

// An absolute host path without ".", ".." or repeated "/", taken relative to
// the process's current directory when relative.
[[nodiscard]] std::string normaliseHostPath(std::string_view path);

}  // namespace korva::platform
