// Fresh private directories for scratch work: made with mkdtemp under
// $TMPDIR (or /tmp), so no other process can have made or guessed the name.
#pragma once

#include <string>
#include <string_view>

namespace korva::platform {

// Makes "<TMPDIR>/<prefix>.XXXXXX" (mode 0700) and returns its canonical
// host path; throws std::system_error when it cannot be made.
[[nodiscard]] std::string makeTemporaryDirectory(std::string_view prefix);

}  // namespace korva::platform
