// A users-notified file (korva.ul, korva.lc, korva.nu): one caller's name a
// line, the callers sent a notice since the log was new.  Other runs append
// to it too, under the message base's lock; refresh() reads what they added
// since this run last looked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace korva::run {
struct RunContext;
}

namespace korva::users {

class NotifiedList {
 public:
  NotifiedList(run::RunContext& ctx, std::string path) : ctx_(ctx), path_(std::move(path)) {}

  // Reads the names that were added since the last refresh (all of them
  // when the file was emptied meanwhile).  A missing file is created empty.
  // Reading stops at a Ctrl-Z, as for every text file of the system.  A read
  // failure ends the run.
  void refresh();
  // Empties the file (replaced whole) and the list.
  void empty();
  [[nodiscard]] bool contains(const std::string& name) const {
    return names_.contains(name) || (!unended_.empty() && name == unended_);
  }
  // Appends `name` as a line and flushes it.  A last line that has no line
  // end (a sysop's edit, or an append that a crash cut short) is ended
  // first.
  void append(std::string_view name);
  // A last line without a line end that is a part of `name` short of the
  // whole is what an append of `name` left when the run died in it: it is
  // taken out (the file replaced whole), so that it never stands for another
  // caller.
  void dropCutShort(std::string_view name);

  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  run::RunContext& ctx_;
  std::string path_;
  std::unordered_set<std::string> names_;
  std::uint64_t bytesRead_ = 0;  // up to the end of the last whole line
  std::string unended_;          // a last line without a line end
};

}  // namespace korva::users
