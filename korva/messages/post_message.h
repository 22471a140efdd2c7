// Posting one message into RemoteAccess's Hudson message base, shared with
// running nodes.  The notices to users and the virus alarm post through it.
//
// A post goes in five steps: check (the arguments and the text, before the
// base is touched), open (MSGINFO.BBS), lock (the base's region lock, and
// the semaphore of a shared base), size (the other four files, their
// lengths, the counters, the full base) and write.  postMessage does all
// five; a caller that must do work of its own under the same lock as the
// post (the notices, which keep their users-notified files under it) takes
// the hold itself and posts under it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/radata/hudson_records.h"
#include "platform/file_system.h"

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

// A message checked and made ready to be written: the check step.
struct PreparedPost {
  std::string key;  // the text file's name without directory and extension
  std::vector<radata::MessageTextRecord> text;
  std::uint8_t areaType = 0;  // MESSAGES.RA's type byte of the area
  std::string to;
  std::string from;
  std::string subject;
  int area = 0;
};

// Nothing when the post is refused before the base is opened (an empty
// addressee, an area outside 1 to 200, a missing text file; logged).
[[nodiscard]] std::optional<PreparedPost> preparePost(run::RunContext& ctx, std::string_view textFilePath,
                                                      std::string_view to, std::string_view from,
                                                      std::string_view subject, int area);

// The base opened and locked against every other writer: the open and lock
// steps.  The lock is released (and the semaphore removed) when the hold
// ends, whatever way.
class BaseHold {
  struct Key {};

 public:
  // Made by take() alone.
  BaseHold(Key /*unused*/, run::RunContext& ctx, std::string key);
  // Nothing when MSGINFO.BBS does not open or the lock is not had (logged
  // with `key`, as a post logs them, unless `quiet`).
  [[nodiscard]] static std::unique_ptr<BaseHold> take(run::RunContext& ctx, std::string_view key,
                                                      bool quiet = false);

  BaseHold(const BaseHold&) = delete;
  BaseHold& operator=(const BaseHold&) = delete;
  ~BaseHold();

  // The size step: opens the other four files, cuts back index files that a
  // dead post left unequal (bringing the counters into agreement, logged),
  // and gives the number the message will get; nothing when a file does not
  // open or the base is full (logged).
  [[nodiscard]] std::optional<std::uint16_t> size(const PreparedPost& post);
  // The write step, after size: the message is on the disk when it returns.
  void write(const PreparedPost& post);

  // True when the base holds a whole message `number` to `to` (cut to 35
  // characters), as a later post would leave it: within the records that
  // all three index files hold, with its text in MSGTXT.BBS.
  [[nodiscard]] bool holdsMessage(std::uint16_t number, std::string_view to);

  // Releases the lock and removes the semaphore; the files close with the
  // hold.
  void release();
  // The same, closing the files now (a failure to close ends the run).
  void finish();

  struct Parts;

 private:
  [[nodiscard]] bool lock(bool quiet);

  run::RunContext& ctx_;
  std::string key_;
  std::string directory_;
  std::unique_ptr<platform::File> info_;
  std::unique_ptr<Parts> parts_;
  bool semaphore_ = false;
  bool locked_ = false;
};

}  // namespace korva::messages
