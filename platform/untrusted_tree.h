// Host operations on directories whose contents came from outside (what an
// archiver unpacked): nothing in them is trusted, so no symbolic link is
// ever followed and every entry is looked at through the directory's own
// descriptor (openat, fstatat, unlinkat), never by a path that a link could
// redirect.
#pragma once

#include <cstddef>
#include <string>

namespace korva::platform::untrusted {

// Creates parent/K + 7 random digits with mode 0700, exclusively (EEXIST
// draws again).  Returns the host path, or an errno value through `error`
// and an empty text.
[[nodiscard]] std::string makePrivateDirectory(const std::string& parent, int& error);

// Removes every entry of `directory` that is not a regular file (links,
// subdirectories with all they hold, devices, pipes, sockets).  The number
// removed, or -1 with errno set when the directory cannot be opened.
[[nodiscard]] long removeUnsafeEntries(const std::string& directory);

// The bytes of the regular files in `directory` and its subdirectories
// (links are not followed, nor counted), or -1 with errno set when the
// directory cannot be opened.
[[nodiscard]] long long treeSize(const std::string& directory);

// Removes `directory` with everything in it.  0, or an errno value (ENOENT
// counts as success).
[[nodiscard]] int removeTree(const std::string& directory);

}  // namespace korva::platform::untrusted
