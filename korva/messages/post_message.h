// Posting one message into RemoteAccess's Hudson message base, shared with
// running nodes.  The notices to users and the virus alarm post through it.
#pragma once

#include <string_view>

namespace korva::run {
struct RunContext;
}

namespace korva::messages {

// Posts the text of the plain text file `textFilePath` as a message from
// `from` to `to` with `subject` in message area `area` (1 to 200).  Log
// lines carry the text file's name without directory and extension as their
// key, as in "! (UPLOADS) Hudson Message Base full!".  Returns false when
// the post was refused (the reason is logged); a read or write failure
// after the base is open ends the run through the run-time error report.
[[nodiscard]] bool postMessage(run::RunContext& ctx, std::string_view textFilePath, std::string_view to,
                               std::string_view from, std::string_view subject, int area);

}  // namespace korva::messages
