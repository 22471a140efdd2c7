/*
 * Keeps the callers already notified in memory and in step with a text file that other runs also
 * extend. The shared state is a byte offset just past the last whole line read and the text of an
 * unfinished last line. Reading starts at that offset, so both must describe the same moment of
 * the file. Appending and cutting off a partial name rely on what the latest refresh found, so
 * refresh() has to come first.
 */
#include "korva/users/notified_list.h"

#include <vector>

#include "common/text.h"
#include "common/whole_file.h"
#include "korva/run/run_context.h"
#include "korva/run/text_file.h"
#include "platform/dos_error.h"

namespace korva::users {
namespace {

constexpr char kCtrlZ = '\x1A';

// The temporary beside a users-notified file: ".$UL", ".$LC", ".$NU", one
// of its own for each, as two runs may empty two of them at once.
std::string temporaryExtensionOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // "korva.ul" gives ".$UL"; a path without a dot gives just ".$".
  const std::string extension = dot == std::string_view::npos ? "" : upperCase(path.substr(dot + 1));
  return ".$" + extension.substr(0, 2);
}

// A line as the text reader gives it: without CR, cut to its capacity.
std::string lineOf(std::string_view piece) {
  // The CR goes before the cut, so it does not count against the capacity.
  if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
  return std::string(piece.substr(0, run::TextFile::kLineCapacity));
}

}  // namespace

void NotifiedList::refresh() {
  auto opened = ctx_.files().open(path_, {platform::Access::kRead, platform::Share::kDenyNone});
  // Other open errors fall through to orThrow below, so an unreadable file is not replaced by an
  // empty one.
  if (!opened && opened.code() == platform::dos::kFileNotFound) {
    writeFileWhole(ctx_.files(), path_, std::string_view(), temporaryExtensionOf(path_),
                   "users/notified_list:create-notified");
    names_.clear();
    bytesRead_ = 0;
    unended_.clear();
    return;
  }
  auto file = std::move(opened).orThrow("users/notified_list:open-notified");
  const std::uint64_t size = file->size().orThrow("users/notified_list:read-notified");
  if (size < bytesRead_) {  // emptied and begun again by another run
    names_.clear();
    bytesRead_ = 0;
  }
  // Only what was added since the last whole line read.
  std::vector<std::uint8_t> added(static_cast<std::size_t>(size - bytesRead_));
  file->seek(bytesRead_).orThrow("users/notified_list:read-notified-2");
  file->readExact(added, "users/notified_list:read-notified-3");
  (void)file->close();
  std::string_view text(reinterpret_cast<const char*>(added.data()), added.size());
  // bytesRead_ stays in front of the Ctrl-Z, so the next refresh meets it again and stops there
  // too.
  if (const std::size_t end = text.find(kCtrlZ); end != std::string_view::npos) text = text.substr(0, end);
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1)
    names_.insert(lineOf(text.substr(at, end - at)));
  // With bytesRead_ at 10 and "BOB\r\nAL" added, at is 5 and bytesRead_ becomes 15. "AL" waits in
  // unended_ and is read again from 15 next time, whole by then if its line end has come.
  bytesRead_ += at;
  unended_ = at < text.size() ? lineOf(text.substr(at)) : std::string();
}

void NotifiedList::empty() {
  writeFileWhole(ctx_.files(), path_, std::string_view(), temporaryExtensionOf(path_),
                 "users/notified_list:empty-notified");
  names_.clear();
  bytesRead_ = 0;
  unended_.clear();
}

void NotifiedList::append(std::string_view name) {
  auto file =
      run::TextFile::openForAppending(ctx_.files(), path_).orThrow("users/notified_list:append-notified");
  if (!unended_.empty()) file.write("\r\n");
  file.writeLine(name);
  file.flush();
  file.close();
  unended_.clear();
  refresh();
}

void NotifiedList::dropCutShort(std::string_view name) {
  // For "JOHN DOE" a tail of "JOHN D" is dropped. The full name without a line end is kept, as
  // contains() accepts it.
  if (unended_.empty() || unended_.size() >= name.size() || name.substr(0, unended_.size()) != unended_)
    return;
  auto read = readFileWhole(ctx_.files(), path_);
  if (!read) platform::throwDosError(read.code(), "users/notified_list:open-notified-2", "reading", path_);
  // Cutting at the last whole line leaves names_ and bytesRead_ valid.
  read->resize(static_cast<std::size_t>(bytesRead_));
  writeFileWhole(ctx_.files(), path_, *read, temporaryExtensionOf(path_),
                 "users/notified_list:mend-notified");
  unended_.clear();
}

}  // namespace korva::users
