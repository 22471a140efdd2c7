/*
 * Moves lines between callers and a platform::File through buffer_, which holds either the block
 * last read or the bytes still to be written, as the factory that made the object decides. Readers
 * look for the next line end in the block and call fillBuffer when it is used up, as far as
 * readLimit_, which readAsLog can lower before the first read. Writers collect text until the
 * buffer would reach kBufferSize, so flush or close must bring the rest to the file. Opening
 * returns a DOS error code; later failures throw, except in the destructor.
 */
#include "korva/run/text_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korva::run {

namespace {
constexpr std::size_t kBufferSize = 8192;
// Reads go in larger blocks: the logs read line by line run to megabytes.
constexpr std::size_t kReadBlock = 65536;
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::string_view kLineEnd = "\r\n";

constexpr bool endsRun(std::uint8_t c, bool ctrlZEnds) {
  return c == '\n' || c == '\r' || (ctrlZEnds && c == kCtrlZ);
}

// The first line end (or Ctrl-Z, when it ends the text) in [p, end), or end.
// Those bytes are all below 20h, so eight bytes at a time are passed over
// when none of them is.
const std::uint8_t* findRunEnd(const std::uint8_t* p, const std::uint8_t* end, bool ctrlZEnds) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  for (;;) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      // Subtracting 20h sets a byte's high bit when it is below 20h (0Dh gives EDh) but also from
      // A0h up, and ~word drops those again. A borrow can wrongly mark a byte above a control
      // character, which does no harm as the word is then searched anyway.
      if (((word - kOnes * 0x20) & ~word & kHighBits) != 0) break;
      p += 8;
    }
    // A word with a control character in it, or the last few bytes.
    const std::uint8_t* const stop = end - p > 8 ? p + 8 : end;
    // Not every control character ends a run: a tab breaks the fast loop, is passed here, and the
    // fast loop resumes after these eight bytes.
    for (; p != stop; ++p)
      if (endsRun(*p, ctrlZEnds)) return p;
    if (p == end) return end;
  }
}
}  // namespace

using platform::DosResult;

TextFile::TextFile(std::unique_ptr<platform::File> file, std::string path)
    : file_(std::move(file)), path_(std::move(path)) {}

TextFile::~TextFile() {
  // After close() or a move there is no file left, and nothing to do.
  if (!file_) return;
  if (writing_ && !buffer_.empty()) {
    (void)file_->write(buffer_);
  }
  (void)file_->close();
}

DosResult<TextFile> TextFile::openForReading(platform::FileSystem& fs, std::string_view path) {
  auto f = fs.open(path, {platform::Access::kRead, platform::Share::kDenyNone});
  if (!f) return platform::DosStatus(f.code());
  TextFile t(std::move(*f), std::string(path));
  return t;
}

TextFile TextFile::forReading(std::unique_ptr<platform::File> file, std::string_view path) {
  return TextFile(std::move(file), std::string(path));
}

DosResult<TextFile> TextFile::create(platform::FileSystem& fs, std::string_view path) {
  auto f = fs.create(path, {platform::Access::kReadWrite, platform::Share::kDenyNone});
  if (!f) return platform::DosStatus(f.code());
  TextFile t(std::move(*f), std::string(path));
  t.writing_ = true;
  return t;
}

DosResult<TextFile> TextFile::openForAppending(platform::FileSystem& fs, std::string_view path) {
  auto f = fs.open(path, {platform::Access::kReadWrite, platform::Share::kDenyNone});
  if (!f) return platform::DosStatus(f.code());
  return forAppending(std::move(*f), path);
}

DosResult<TextFile> TextFile::forAppending(std::unique_ptr<platform::File> f, std::string_view path) {
  platform::File& file = *f;
  auto size = file.size();
  if (!size) return platform::DosStatus(size.code());
  std::uint64_t end = *size;
  // An empty file has no last byte, and end - 1 would wrap around.
  if (end > 0) {
    std::uint8_t last = 0;
    if (auto s = file.seek(end - 1); !s) return s;
    auto n = file.read(std::span<std::uint8_t>(&last, 1));
    if (!n) return platform::DosStatus(n.code());
    if (*n == 1 && last == kCtrlZ) --end;
  }
  // The read above left the position behind the last byte. In a file of 100 bytes ending in Ctrl-Z
  // this goes back to offset 99, so the first byte written replaces the mark.
  if (auto s = file.seek(end); !s) return s;
  TextFile t(std::move(f), std::string(path));
  t.writing_ = true;
  return t;
}

void TextFile::readAsLog() {
  // Once bytes have been taken, going back to offset 0 would deliver them twice and upset the
  // count in readSoFar_.
  if (!file_ || writing_ || readSoFar_ != 0) return;
  ctrlZEnds_ = false;
  auto size = file_->size();
  if (!size) platform::throwDosError(size.code(), "run/text_file:size", "reading", path_);
  readLimit_ = *size;
  if (*size == 0) return;
  // The last block: the first Ctrl-Z in it after which no line end follows.
  const std::uint64_t blockStart = (*size - 1) / kEndMarkBlock * kEndMarkBlock;
  // With 300 bytes the block starts at 299 / 128 * 128 = 256 and has 44 bytes; with exactly 256 it
  // starts at 128, so it is a full block and not an empty one.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(*size - blockStart));
  auto n = file_->readAt(blockStart, block);
  if (!n) platform::throwDosError(n.code(), "run/text_file:read-in-read-as-log", "reading", path_);
  block.resize(*n);
  std::size_t from = 0;
  // Finds the place just after the last line end; a Ctrl-Z before it belongs to a line.
  for (std::size_t i = block.size(); i > 0; --i)
    if (block[i - 1] == '\r' || block[i - 1] == '\n') {
      from = i;
      break;
    }
  const auto mark = std::find(block.begin() + static_cast<std::ptrdiff_t>(from), block.end(), kCtrlZ);
  // A mark at index 10 of a block starting at 256 gives a limit of 266, so the mark itself is not
  // read.
  if (mark != block.end()) readLimit_ = blockStart + static_cast<std::uint64_t>(mark - block.begin());
  if (auto s = file_->seek(0); !s) platform::throwDosError(s.code(), "run/text_file:seek", "reading", path_);
}

// Replaces the whole block, so it may be called only when readPos_ has reached readEnd_. False
// means the limit or the end of the file.
bool TextFile::fillBuffer() {
  if (buffer_.size() != kReadBlock) buffer_.resize(kReadBlock);
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, readLimit_ - readSoFar_));
  // Emptied before the read, so that a false return or a throw leaves no old bytes to be taken
  // again.
  readEnd_ = 0;
  readPos_ = 0;
  if (want == 0) return false;
  auto n = file_->read(std::span<std::uint8_t>(buffer_.data(), want));
  if (!n) platform::throwDosError(n.code(), "run/text_file:read-in-fill-buffer", "reading", path_);
  readEnd_ = *n;
  readSoFar_ += *n;
  return *n > 0;
}

bool TextFile::readLine(std::string& line, std::size_t capacity) {
  line.clear();
  if (!file_ || atEnd_ || writing_) return false;
  // Tells a last line without a line end, which is still returned, from the end of the text right
  // after a line end, which is not a further line.
  bool sawAny = false;
  for (;;) {
    if (readPos_ >= readEnd_) {
      if (!fillBuffer()) {
        atEnd_ = true;
        return sawAny;
      }
    }
    // The run of ordinary bytes up to the next line end or Ctrl-Z goes in
    // one piece.
    const std::uint8_t* begin = buffer_.data() + readPos_;
    const std::uint8_t* end = buffer_.data() + readEnd_;
    const std::uint8_t* stop = findRunEnd(begin, end, ctrlZEnds_);
    if (stop != begin) {
      sawAny = true;
      const std::size_t run = static_cast<std::size_t>(stop - begin);
      // Of a run of 300 bytes with capacity 255, 255 are kept, but readPos_ passes all 300, so the
      // next call starts at the next line.
      const std::size_t room = capacity > line.size() ? capacity - line.size() : 0;
      line.append(reinterpret_cast<const char*>(begin), std::min(run, room));
      readPos_ += run;
    }
    // The block ended before the line did; the next block continues it.
    if (stop == end) continue;
    const std::uint8_t c = buffer_[readPos_++];
    if (c == kCtrlZ && ctrlZEnds_) {
      atEnd_ = true;
      return sawAny;
    }
    sawAny = true;
    if (c == '\n') break;
    // CR LF, or a lone CR: both end the line.
    if (readPos_ >= readEnd_ && !fillBuffer()) {
      atEnd_ = true;
      break;
    }
    // Takes the LF of a CR LF pair, even when it opens the next block. Another byte stays as the
    // start of the next line.
    if (buffer_[readPos_] == '\n') ++readPos_;
    break;
  }
  return true;
}

bool TextFile::readLineView(std::string_view& line, std::size_t capacity) {
  line = {};
  if (!file_ || atEnd_ || writing_) return false;
  if (readPos_ < readEnd_) {
    const std::uint8_t* begin = buffer_.data() + readPos_;
    const std::uint8_t* end = buffer_.data() + readEnd_;
    const std::uint8_t* stop = findRunEnd(begin, end, ctrlZEnds_);
    // A line end inside the block (a CR with the byte after it there too),
    // or a Ctrl-Z: the line is what comes before it.
    if (stop != end && (*stop != '\r' || stop + 1 != end)) {
      const std::size_t run = static_cast<std::size_t>(stop - begin);
      line = std::string_view(reinterpret_cast<const char*>(begin), std::min(run, capacity));
      readPos_ += run + 1;
      // findRunEnd stops at a Ctrl-Z only when ctrlZEnds_ is set, so the flag needs no second
      // test.
      if (*stop == kCtrlZ) {
        atEnd_ = true;
        return run > 0;
      }
      // The test above sent a CR at the very end of the block to readLine, so this index lies
      // within the block.
      if (*stop == '\r' && buffer_[readPos_] == '\n') ++readPos_;
      return true;
    }
  }
  // Nothing has been taken yet, so readLine starts at the same line's first byte.
  const bool read = readLine(carry_, capacity);
  line = carry_;
  return read;
}

void TextFile::write(std::string_view text) {
  if (buffer_.size() + text.size() < kBufferSize) {
    buffer_.insert(buffer_.end(), text.begin(), text.end());
    return;
  }
  // Earlier text must reach the file before a large piece that bypasses the buffer.
  flushBuffer();
  if (text.size() < kBufferSize) {
    buffer_.insert(buffer_.end(), text.begin(), text.end());
    return;
  }
  // A large piece goes to the file as it stands, without a copy.
  if (!file_) return;
  auto s = file_->write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!s) platform::throwDosError(s.code(), "run/text_file:write-in-write", "writing", path_);
}

void TextFile::writeLine(std::string_view text) {
  write(text);
  write(kLineEnd);
}

void TextFile::writeLine(std::span<const std::string_view> pieces) {
  std::size_t total = kLineEnd.size();
  for (std::string_view piece : pieces) total += piece.size();
  // Makes room first, so that a line shorter than kBufferSize fits in one resize.
  if (buffer_.size() + total >= kBufferSize) flushBuffer();
  if (total >= kBufferSize) {
    for (std::string_view piece : pieces) write(piece);
    write(kLineEnd);
    return;
  }
  std::size_t at = buffer_.size();
  buffer_.resize(at + total);
  auto put = [&](std::string_view piece) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (piece.empty()) return;
    std::memcpy(buffer_.data() + at, piece.data(), piece.size());
    at += piece.size();
  };
  for (std::string_view piece : pieces) put(piece);
  put(kLineEnd);
}

void TextFile::flushBuffer() {
  if (buffer_.empty() || !file_) return;
  auto s = file_->write(buffer_);
  // Cleared before the throw, so that the destructor does not write the same bytes a second time.
  buffer_.clear();
  if (!s) platform::throwDosError(s.code(), "run/text_file:write-in-flush-buffer", "writing", path_);
}

void TextFile::flush() {
  if (!file_) return;
  if (writing_) flushBuffer();
  auto s = file_->flush();
  if (!s) platform::throwDosError(s.code(), "run/text_file:flush", "flushing", path_);
}

void TextFile::close() {
  if (!file_) return;
  if (writing_) flushBuffer();
  // Taken out first, so that the object counts as closed even when the close below throws. If
  // flushBuffer throws instead, file_ is still set and the destructor closes it.
  auto f = std::move(file_);
  buffer_.clear();
  auto s = f->close();
  if (!s) platform::throwDosError(s.code(), "run/text_file:close", "closing", path_);
}

}  // namespace korva::run
