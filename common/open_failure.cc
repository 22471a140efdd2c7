/*
 * Turns a failed open into one line of text: the file's names, then the likeliest cause. The
 * path's first character decides whether it counts as a host or a DOS path, and the other name is
 * looked up through the file system. Causes are tried in order: unmapped drive, directory in place
 * of a file, then the DOS code. The file system is queried afresh here, after the failure.
 */
#include "common/open_failure.h"

#include <optional>

#include "common/path_text.h"
#include "common/text.h"
#include "platform/dos_error.h"

namespace korva {

namespace {

bool isHostPath(std::string_view path) { return !path.empty() && path.front() == '/'; }

// The drive letter of a DOS path that names one ("C:..."), or 0.
char driveOf(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  const char c = path[0];
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

std::string dosName(platform::FileSystem& fs, std::string_view path) {
  if (isHostPath(path)) {
    auto dos = fs.dosPathOf(path);
    return dos ? *dos : std::string();
  }
  return upperCase(path);
}

std::string parentOf(std::string_view path) {
  std::string dir = directoryPart(path);
  // Roots keep their separator: "C:\A\B.CFG" gives "C:\A", but "C:\B.CFG" gives "C:\" and "/x"
  // gives "/".
  if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') && dir[dir.size() - 2] != ':')
    dir.pop_back();
  return dir;
}

// The host path of a DOS path; below a directory that is missing, the
// missing part is added to the host path of what is there, as typed.
std::string hostName(platform::FileSystem& fs, std::string_view path) {
  if (isHostPath(path)) return std::string(path);
  if (auto host = fs.hostPath(path)) return *host;
  const std::string parent = parentOf(path);
  const std::string name = fileNamePart(path);
  // Ends the recursion: each step must go to a shorter path, and a root such as "C:\" is its own
  // parent.
  if (parent.empty() || parent.size() >= path.size() || name.empty()) return {};
  // With only "C:\" mapped, to "/srv", "C:\A\B.CFG" climbs to the root and returns as
  // "/srv/A/B.CFG".
  const std::string above = hostName(fs, parent);
  if (above.empty()) return {};
  return above + (above.back() == '/' ? "" : "/") + name;
}

bool isDirectory(platform::FileSystem& fs, std::string_view path) {
  auto entry = fs.stat(path);
  return entry && (entry->attributes & platform::attr::kDirectory);
}

}  // namespace

std::string bothNames(platform::FileSystem& fs, std::string_view path) {
  const std::string dos = dosName(fs, path);
  const std::string host = hostName(fs, path);
  if (dos.empty()) return host;
  if (host.empty()) return dos;
  return dos + " (" + host + ")";
}

std::string openFailureText(platform::FileSystem& fs, platform::Environment& env, std::string_view path,
                            int dosCode) {
  const std::string names = bothNames(fs, path);
  if (!isHostPath(path)) {
    // A DOS path that has no host path at all lies on a drive that no
    // KORVA_DRIVE_x maps.
    const char drive = driveOf(path);
    // The drive's root is asked for, not the path itself, so a missing directory is not taken for
    // an unmapped drive.
    if (drive != 0 && !fs.hostPath(std::string(1, drive) + ":\\")) {
      const std::string variable = std::string("KORVA_DRIVE_") + drive;
      const std::optional<std::string> value = env.get(variable);
      return names + ": drive " + drive + ": is not mapped (" +
             (value ? variable + "=" + *value + " names no directory"
                    : "set " + variable + " to its host directory") +
             ")";
    }
  }
  // Tested before the code, so a directory is reported as such whatever dosCode says.
  if (isDirectory(fs, path)) return names + ": is a directory, not a file";
  switch (dosCode) {
    case platform::dos::kFileNotFound:
    case platform::dos::kPathNotFound: {
      const std::string parent = parentOf(path);
      // A bare name has an empty parent and gets the plain "not found".
      if (!parent.empty() && !isDirectory(fs, parent))
        return names + ": not found - the directory " + bothNames(fs, parent) + " does not exist";
      return names + ": not found";
    }
    case platform::dos::kAccessDenied:
      return names + ": access denied - check the owner and permissions of the file and its directory";
    default:
      return names + ": cannot be opened (DOS error " + std::to_string(dosCode) + ")";
  }
}

}  // namespace korva
