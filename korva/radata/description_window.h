// Reading an area's descriptions through a 16384-byte window on its
// description file.
//
// The window holds the bytes from offset (end - length) to offset end, both
// included; the byte at end is a zero byte, so every description that starts
// inside the window ends inside it.  A description that runs past the window
// size without a zero byte is damage (a description file without zero bytes
// would otherwise be copied whole for every record): it is cut there.
//
// load() opens the description file in compatibility mode: while a
// RemoteAccess node holds the file open the open fails, and that is the
// area's in-use test.  A reload opens it so again (and fails the same way),
// unless the caller has had the window hold the file open: then reloads read
// through that one open, deny-none like a node's, and the caller makes the
// in-use test again with load() before it acts on what it read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace korva::radata {

class DescriptionWindow {
 public:
  static constexpr std::size_t kSize = 16384;

  explicit DescriptionWindow(platform::FileSystem& files);

  // Loads the window from `path` at offset p.  False (window unchanged) when
  // the file cannot be opened: the area is in use.
  [[nodiscard]] bool load(std::string_view path, std::uint32_t p);
  // From a successful load() until release() or the next load(), reloads
  // read through one deny-none open of the file instead of a
  // compatibility-mode open each (they no longer fail when the file comes
  // into use).  False (nothing held) when the file cannot be opened.
  [[nodiscard]] bool holdOpen();
  void release();

  enum class Status {
    kOk,
    kPastEnd,      // the offset lies at or beyond the end of the file: empty
    kUnavailable,  // the file could not be opened for a reload: in use
    kCut,          // no zero byte within kSize bytes: the first kSize bytes
  };

  // The bytes of the description at offset d, without its zero byte, through
  // the window (reloaded from the path of the last load when d lies outside
  // it).  A description that reaches the end of the file without a zero byte
  // is returned up to the end; one that runs past kSize bytes without a zero
  // byte is returned cut to kSize bytes (kCut).
  [[nodiscard]] Status read(std::uint32_t d, std::vector<std::uint8_t>& out);
  // The same bytes as read() without copying them: `out` looks into the
  // window's own storage and stays valid until the next call on the window.
  [[nodiscard]] Status view(std::uint32_t d, std::span<const std::uint8_t>& out);

  // The description at d as one line of at most 255 characters for the
  // listings: of its first 256 bytes a carriage return is dropped and a line
  // feed becomes one blank.  Empty when the description cannot be read.
  [[nodiscard]] std::string text(std::uint32_t d);
  // The same into `line`, whose storage is reused (for callers that read
  // every description of an area).
  void text(std::uint32_t d, std::string& line);

  [[nodiscard]] std::uint32_t end() const { return end_; }
  [[nodiscard]] std::uint32_t length() const { return length_; }
  // False until a load found a zero byte (nothing read, or a description
  // longer than the window).
  [[nodiscard]] bool holdsDescriptions() const { return valid_; }

 private:
  [[nodiscard]] bool covers(std::uint32_t d) const { return valid_ && d <= end_ && d >= end_ - length_; }
  Status viewLong(std::uint32_t d, std::span<const std::uint8_t>& out);
  // Loads the window at p from the file held open, or through load().
  bool reload(std::uint32_t p);
  void fill(platform::File& file, std::uint32_t p);
  // The listing line of the first `count` bytes of a description (see text),
  // into `line`.
  static constexpr std::size_t kListingLook = 256;
  static constexpr std::size_t kListingLine = 255;
  static void listingLine(const std::uint8_t* bytes, std::size_t count, std::string& line);

  platform::FileSystem& files_;
  std::string path_;
  std::vector<std::uint8_t> buffer_;
  std::unique_ptr<platform::File> held_;  // see holdOpen()
  std::vector<std::uint8_t> long_;        // a description that starts a window without a zero byte in it
  std::uint32_t end_ = 0;
  std::uint32_t length_ = 0;
  std::size_t bytesRead_ = 0;
  bool valid_ = false;
};

}  // namespace korva::radata
