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
// the post was refused, with the reason logged: an empty addressee, an area
// outside 1 to 200, a missing text file, a base file that does not open,
// a lock that another program holds (or any lock failure), a full base.
// Nothing of the base changes then.  Every post takes the base's region
// lock (MSGINFO.BBS, 407 to 814), shared base or not, and waits a few
// seconds for one that another writer holds; the semaphore file
// "mbunlock.now" is made for a shared base only.  The message gets the number after the
// highest one given (MSGINFO.BBS offset 2), not the count of messages.  A
// read or write failure after the base is open ends the run through the
// run-time error report; so does a MESSAGES.RA without the area's record.
[[nodiscard]] bool postMessage(run::RunContext& ctx, std::string_view textFilePath, std::string_view to,
                               std::string_view from, std::string_view subject, int area);

}  // namespace korva::messages
