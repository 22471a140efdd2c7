// Text files of the system: 8-bit CP437 lines ending in CR LF, read and
// written through platform::File.  Reading accepts LF alone as well and stops
// at a Ctrl-Z (1Ah) byte, as DOS text files may end with one.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace korva::run {

class TextFile {
 public:
  // Longest line kept by readLine; the rest of a longer line is skipped.
  static constexpr std::size_t kLineCapacity = 255;

  // Opens an existing file for reading (deny-none).
  [[nodiscard]] static platform::DosResult<TextFile> openForReading(platform::FileSystem& fs,
                                                                    std::string_view path);
  // Creates the file or empties an existing one, for writing.
  [[nodiscard]] static platform::DosResult<TextFile> create(platform::FileSystem& fs, std::string_view path);
  // Reads through a file that the caller has already opened (in whatever
  // sharing mode it needs to hold it in).
  [[nodiscard]] static TextFile forReading(std::unique_ptr<platform::File> file, std::string_view path);
  // Opens an existing file for writing at its end.  A Ctrl-Z at the very end
  // is overwritten, as DOS does when appending.
  [[nodiscard]] static platform::DosResult<TextFile> openForAppending(platform::FileSystem& fs,
                                                                      std::string_view path);
  // The same on a file the caller has already opened for writing (with a
  // lock it needs taken first, so that the end is found under that lock).
  [[nodiscard]] static platform::DosResult<TextFile> forAppending(std::unique_ptr<platform::File> file,
                                                                  std::string_view path);

  TextFile(TextFile&&) noexcept = default;
  TextFile& operator=(TextFile&&) noexcept = default;
  // Writes what is buffered and closes; errors here are ignored (call close()
  // to have them reported).
  ~TextFile();

  // Reads the file as a log that others append to: a Ctrl-Z ends the text
  // only in the file's last block of kEndMarkBlock bytes, with no line end
  // after it (the end mark or padding a DOS program leaves); anywhere else it
  // is an ordinary byte of a line, since a caller's own text can reach the
  // log.  Reading stops at that mark or at the size the file has now.  Call
  // before the first read; a failing read ends the run (DosError).
  void readAsLog();
  static constexpr std::size_t kEndMarkBlock = 128;

  // Reads the next line without its line end, cut to `capacity` characters.
  // False at the end of the file.  A failing read ends the run (DosError).
  bool readLine(std::string& line, std::size_t capacity = kLineCapacity);
  // The same line as a view, valid until the next read or close: a line
  // that lies whole in the block read is not copied.
  bool readLineView(std::string_view& line, std::size_t capacity = kLineCapacity);

  // Text without / with CR LF.  A failing write ends the run (DosError).
  void write(std::string_view text);
  void writeLine(std::string_view text);
  // The pieces one after the other and CR LF, as one line: copied once into
  // the buffer, with no string put together first.
  void writeLine(std::span<const std::string_view> pieces);

  // Writes what is buffered and forces the file to the disk (before it is
  // renamed into place); a failure ends the run.
  void flush();

  // Writes what is buffered and closes the file; a failure ends the run.
  void close();

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] bool isOpen() const { return file_ != nullptr; }

 private:
  TextFile(std::unique_ptr<platform::File> file, std::string path);
  void flushBuffer();
  bool fillBuffer();

  std::unique_ptr<platform::File> file_;
  std::string path_;
  // Writing: the bytes not yet written.  Reading: one block of the file, of
  // which [readPos_, readEnd_) is not yet taken.
  std::vector<std::uint8_t> buffer_;
  std::size_t readPos_ = 0;
  std::size_t readEnd_ = 0;
  std::string carry_;  // a line readLineView put together across blocks
  bool atEnd_ = false;
  bool writing_ = false;
  bool ctrlZEnds_ = true;
  std::uint64_t readLimit_ = ~std::uint64_t{0};  // bytes of the file to be read
  std::uint64_t readSoFar_ = 0;
};

}  // namespace korva::run
