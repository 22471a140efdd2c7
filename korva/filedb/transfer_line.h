// Recognising a file sent in a line of RemoteAccess's log (DLCOUNT) or of the
// mailer's log (FREQCOUNT).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::filedb {

struct SentFile {
  std::string name;       // name and extension, 12 characters at most
  std::string directory;  // without drive ("FILES\UTIL\"), 50 at most
  bool byName = false;    // find the area by the name, not by the directory
};

// The file-request flag carried from line to line (FREQCOUNT's context): a
// line with "FREQ" sets it, one with neither "FREQ" nor "Sent" clears it.
void updateRequestFlag(std::string_view line, bool& flag);

// The file a line reports as sent, or nothing.  Comparisons are
// case-sensitive.
[[nodiscard]] std::optional<SentFile> parseTransferLine(std::string_view line, bool fileRequests,
                                                        bool requestFlag);

// True when `directory` (as parsed) is the end of an area's path at a
// component boundary: FILES\UTIL\ is in C:\FILES\UTIL\ but not in
// C:\BBSFILES\UTIL\.  An empty directory matches nothing.
[[nodiscard]] bool pathEndsWithDirectory(std::string_view areaPath, std::string_view directory);

// Every directory for which pathEndsWithDirectory(areaPath, directory) holds,
// longest first, so a board's areas can be found by directory in one look-up.
[[nodiscard]] std::vector<std::string_view> directoryEndings(std::string_view areaPath);

}  // namespace korva::filedb
